// autosave.write: the page's autosaved session, kept in a file of the host's
// data folder through the same atomic write as Save, so the page is told it
// is saved only once it is on the disk. The page names no path and the size
// is bounded (config/autosave_store.h).
//
// Writes run one at a time on a thread of their own, in the order the page
// sent them, so the file always ends with the newest session that could be
// written. Quitting waits for the writes still running (quit.cpp).
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <memory>
#include <string>

#include "autosave.h"
#include "config/atomic_file.h"
#include "config/autosave_store.h"
#include "config/safe_path.h"
#include "commands.h"
#include "host_state.h"
#include "quit.h"
#include "web_setup.h"

namespace orvane {
namespace {

struct AutosaveJob {
  Host* host;
  CommandCallPtr call;  // touched on the main thread only
  std::string folder;
  std::string text;
  bool ok = false;
  std::string reason;  // why it failed, in the user's words
};

gboolean on_job_done(gpointer data) {
  std::unique_ptr<AutosaveJob> job(static_cast<AutosaveJob*>(data));
  Host& host = *job->host;
  if (job->ok) {
    host.stored_autosave = std::move(job->text);
    // A page loaded later in this run (a reload) starts from this text.
    refresh_host_scripts(host);
    job->call->resolve_string("saved");
  } else {
    job->call->reject(job->reason);
  }
  job->call.reset();
  if (host.autosave_writes_pending > 0) --host.autosave_writes_pending;
  if (host.autosave_writes_pending == 0 && host.quit_after_writes) finish_quit(host);
  return G_SOURCE_REMOVE;
}

void write_job(gpointer data, gpointer) {
  auto* job = static_cast<AutosaveJob*>(data);
  // The web view makes the folder when it first stores something; the first
  // autosave can come before that.
  if (g_mkdir_with_parents(job->folder.c_str(), 0700) != 0) {
    job->reason = autosave_failure_reason(errno, "cannot make the data folder");
  } else {
    std::string error;
    int cause = 0;
    const std::string path = resolve_path(autosave_file_path(job->folder));
    job->ok = write_file_atomically(path, job->text.data(), job->text.size(), error, &cause);
    if (!job->ok) job->reason = autosave_failure_reason(cause, error);
  }
  g_idle_add(on_job_done, job);
}

// One thread, jobs in the order they were pushed.
GThreadPool* writer() {
  static GThreadPool* pool = g_thread_pool_new(write_job, nullptr, 1, FALSE, nullptr);
  return pool;
}

}  // namespace

std::optional<std::string> read_stored_autosave(const std::string& folder) {
  std::string text, error;
  if (!read_resolved_file(resolve_path(autosave_file_path(folder)), kMaxAutosaveBytes, text, error)) {
    return std::nullopt;
  }
  return usable_stored_autosave(std::move(text));
}

void run_autosave_write(const CommandCallPtr& call) {
  auto text = call->string_arg("text");
  if (!text) {
    call->reject("Command autosave.write needs the session's text");
    return;
  }
  if (const std::string problem = autosave_text_problem(*text); !problem.empty()) {
    call->reject(problem);
    return;
  }
  Host& host = call->host();
  auto* job = new AutosaveJob{&host, call, host.data_folder, std::move(*text)};
  ++host.autosave_writes_pending;
  g_thread_pool_push(writer(), job, nullptr);
}

}  // namespace orvane
