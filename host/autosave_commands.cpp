// autosave.write: the page's autosaved session, kept in a file of the host's
// data folder through the same atomic write as Save, so the page is told it
// is saved only once it is on the disk. The page names no path and the size
// is bounded (config/autosave_store.h).
//
// One write runs at a time, on a thread of its own. Only the newest text can
// matter, so while one runs at most one more waits: a newer text replaces a
// waiting one, whose page is told it was superseded. Memory and the time a
// quit waits stay bounded however fast the page sends. Quitting waits for
// the writes still running (quit.cpp).
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>

#include "autosave.h"
#include "commands.h"
#include "config/atomic_file.h"
#include "config/autosave_store.h"
#include "config/safe_path.h"
#include "host_state.h"
#include "quit.h"
#include "test_hooks.h"
#include "web_setup.h"

namespace orvane {

namespace {

void start_job(std::unique_ptr<AutosaveJob> job);

gboolean on_job_done(gpointer data) {
  std::unique_ptr<AutosaveJob> job(static_cast<AutosaveJob*>(data));
  Host& host = *job->host;
  host.autosave_running = false;
  host.autosave_last_failed = !job->ok;
  if (job->ok) {
    host.stored_autosave = StoredAutosave{};
    host.stored_autosave.text = std::move(job->text);
    // A page loaded later in this run (a reload) starts from this text.
    refresh_host_scripts(host);
    job->call->resolve_string("saved");
  } else {
    job->call->fail(job->error);
  }
  job->call.reset();
  if (host.autosave_next) start_job(std::move(host.autosave_next));
  else if (host.quit_after_writes) finish_quit(host);
  return G_SOURCE_REMOVE;
}

void write_job(gpointer data, gpointer) {
  auto* job = static_cast<AutosaveJob*>(data);
  if (const unsigned delay = autosave_write_delay_ms()) g_usleep(static_cast<gulong>(delay) * 1000);
  // The web view makes the folder when it first stores something; the first
  // autosave can come before that.
  if (g_mkdir_with_parents(job->folder.c_str(), 0700) != 0) {
    const int failure = errno;
    job->error = {code_for_errno(failure), std::string("Cannot make the data folder: ") + g_strerror(failure)};
  } else {
    const std::string path = resolve_path(autosave_file_path(job->folder));
    job->ok = write_file_atomically(path, job->text.data(), job->text.size(), job->error);
  }
  g_idle_add(on_job_done, job);
}

GThreadPool* writer() {
  static GThreadPool* pool = g_thread_pool_new(write_job, nullptr, 1, FALSE, nullptr);
  return pool;
}

void start_job(std::unique_ptr<AutosaveJob> job) {
  job->host->autosave_running = true;
  g_thread_pool_push(writer(), job.release(), nullptr);
}

// Moves an unreadable stored file aside, under a name of its time that is
// not taken, so no write replaces it. Answers the name, "" when it stayed.
std::string keep_aside(const std::string& folder, const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  for (int n = 0; n < 100; ++n) {
    const std::string name = unreadable_autosave_name(local, n);
    const std::string target = folder + "/" + name;
    if (g_file_test(target.c_str(), G_FILE_TEST_EXISTS)) continue;
    if (g_rename(path.c_str(), target.c_str()) == 0) return name;
    g_warning("the unreadable autosave could not be kept aside: %s", g_strerror(errno));
    return "";
  }
  return "";
}

}  // namespace

StoredAutosave read_stored_autosave(const std::string& folder) {
  const std::string path = resolve_path(autosave_file_path(folder));
  std::string text;
  HostError error;
  // Read a little past the limit, so a larger file is seen as one.
  if (read_resolved_file(path, kMaxAutosaveBytes + 1, text, error)) {
    StoredAutosave stored = classify_stored_autosave(std::move(text), true);
    if (stored.unreadable) stored.kept_as = keep_aside(folder, path);
    return stored;
  }
  if (error.code == error_code::kNotFound) return {};
  // There, but not to be read (too large, not a file, no permission).
  g_warning("the stored autosave cannot be read: %s", error.message.c_str());
  StoredAutosave stored = classify_stored_autosave(std::nullopt, false);
  stored.kept_as = keep_aside(folder, path);
  return stored;
}

void run_autosave_write(const CommandCallPtr& call) {
  auto text = call->string_arg("text");
  if (!text) {
    call->reject("Command autosave.write needs the session's text");
    return;
  }
  if (const std::string problem = autosave_text_problem(*text); !problem.empty()) {
    call->fail({text->size() > kMaxAutosaveBytes ? error_code::kTooLarge : error_code::kFailed, problem});
    return;
  }
  Host& host = call->host();
  auto job = std::make_unique<AutosaveJob>();
  job->host = &host;
  job->call = call;
  job->folder = host.data_folder;
  job->text = std::move(*text);
  if (!host.autosave_running) {
    start_job(std::move(job));
    return;
  }
  if (host.autosave_next) {
    host.autosave_next->call->fail({error_code::kSuperseded, "A newer autosave replaced this one"});
  }
  host.autosave_next = std::move(job);
}

bool autosave_writes_pending(const Host& host) { return host.autosave_running || host.autosave_next != nullptr; }

}  // namespace orvane
