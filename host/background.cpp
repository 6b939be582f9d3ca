#include "background.h"

#include <gio/gio.h>

#include "gobject_ptr.h"

namespace orvane {
namespace {

struct Job {
  std::function<void()> work;
  std::function<void()> done;
};

void run_job(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  job->work();
  g_task_return_boolean(task, TRUE);
}

void on_job_done(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  // Take both functions here, on the main thread: the task may be finalised
  // on the worker, and what `done` holds (the page's reply) must not be.
  auto done = std::move(job->done);
  job->work = nullptr;
  job->done = nullptr;
  done();
}

}  // namespace

void run_in_background(std::function<void()> work, std::function<void()> done) {
  const GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, on_job_done, nullptr));
  g_task_set_task_data(task.get(), new Job{std::move(work), std::move(done)},
                       [](gpointer data) { delete static_cast<Job*>(data); });
  g_task_run_in_thread(task.get(), run_job);
}

}  // namespace orvane
