/*
 * Gathers the compiled-in configuration, assets and icon into one AppContext, on a thread of its
 * own while the caller does other work. The worker fills a ContextJob that the caller owns, and
 * the caller takes the context out after joining.
 */
#include "app_context.h"

#include <pthread.h>

#include <memory>
#include <stdexcept>

#include "fatal.h"
#include "test_hooks.h"
#include "window_icon.h"

namespace orvane {
namespace {

constexpr std::size_t kContextStackSize = 8u * 1024u * 1024u;

struct ContextJob {
  AppContext context;
  bool panicked = false;
};

// An exception leaving a thread's start function would end the process at once, so it is turned
// into a flag that the caller reports.
void* run_context_job(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = build_context();
  } catch (...) {
    job->panicked = true;
  }
  return nullptr;
}

}  // namespace

AppContext build_context() {
  if (fault_injected("context-panic")) throw std::runtime_error("forced failure");
  AppContext context;
  context.config = app_config();
  apply_test_ai_origins(context.config);
  context.assets = &embedded_asset_table();
  // Every unknown path falls back to the application page, so without it the
  // host could serve nothing at all.
  context.page = keep_asset(*context.assets, "/index.html");
  if (!context.page.blob) throw std::runtime_error("the asset table has no readable /index.html");
  context.icon_size = kWindowIconSize;
  context.icon_rgba = window_icon_rgba();
  return context;
}

AppContext build_context_on_thread(const std::function<void()>& meanwhile) {
  auto job = std::make_unique<ContextJob>();
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = false;
  if (!fault_injected("context-thread") && pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstacksize(&attributes, kContextStackSize) == 0 &&
              pthread_create(&thread, &attributes, run_context_job, job.get()) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) fatal("unable to create thread with 8MiB stack");
  meanwhile();
  // The job is read only after the join: until then the worker may still be writing to it, and it
  // must not be freed.
  pthread_join(thread, nullptr);
  if (job->panicked) fatal("Orvane: the application context panicked during creation");
  return std::move(job->context);
}

}  // namespace orvane
