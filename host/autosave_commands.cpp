// autosave.write: the page's autosaved session, kept in a file of the host's
// data folder through the same atomic write as Save, so the page is told it
// is saved only once it is on the disk. The page names no path and the size
// is bounded (config/autosave_store.h).
//
// One write runs at a time, on a thread of its own. Only the newest text can
// matter, so while one runs at most one more waits: a newer text replaces a
// waiting one, whose page is told it was superseded. Memory and the time a
// quit waits stay bounded however fast the page sends. Quitting waits for
// the writes still running (it hears when they have ended: activity.h).
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>

#include "autosave.h"
#include "commands.h"
#include "config/autosave_store.h"
#include "host_state.h"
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
  else if (host.activity_ended) host.activity_ended(Activity::AutosaveWrites, job->ok ? nullptr : &job->error);
  return G_SOURCE_REMOVE;
}

void write_job(gpointer data, gpointer) {
  auto* job = static_cast<AutosaveJob*>(data);
  wait_at_autosave_gate();
  if (const unsigned delay = autosave_write_delay_ms()) g_usleep(static_cast<gulong>(delay) * 1000);
  // The web view makes the folder when it first stores something; the first
  // autosave can come before that.
  if (g_mkdir_with_parents(job->folder.c_str(), 0700) != 0) {
    const int failure = errno;
    job->error = {code_for_errno(failure), std::string("Cannot make the data folder: ") + g_strerror(failure)};
  } else {
    job->ok = write_stored_autosave(job->folder, job->text, job->error);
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

}  // namespace

StoredAutosave read_stored_autosave(const std::string& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string problem;
  StoredAutosave stored = load_stored_autosave(folder, local, &problem);
  if (!problem.empty()) g_warning("the stored autosave cannot be read: %s", problem.c_str());
  if (stored.link) {
    g_warning("the stored autosave is a link (to %s), which is not followed",
              stored.link_target.empty() ? "a place that could not be read" : stored.link_target.c_str());
  }
  if (stored.unreadable && stored.kept_as.empty()) {
    g_warning("the stored autosave could not be kept aside: %s", stored.not_kept_because.c_str());
  }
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
