/*
 * Checks an address against the configured domains, then records it for a test or hands it to the
 * desktop's default application. The callback runs once on each path: before open_outside returns
 * for a refused or recorded address, later from the main loop for a launch. Callers must cope with
 * both.
 */
#include "shell_open.h"

#include <cstdio>

#include "gobject_ptr.h"
#include "test_hooks.h"

namespace orvane {
namespace {

struct OpenRequest {
  std::string url;
  std::function<void(const std::string&)> done;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back the request that open_outside allocated, so it is freed here once its callback has
  // run.
  std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(data));
  GErrorPtr error;
  if (g_app_info_launch_default_for_uri_finish(result, out(error))) {
    request->done("");
  } else {
    request->done("failed to open " + request->url + ": " + (error ? error->message : "unknown error"));
  }
}

// Test builds can record the address instead of starting a browser.
bool record_for_tests(const std::string& url) {
  const std::string log = open_url_log();
  if (log.empty()) return false;
  if (FILE* file = std::fopen(log.c_str(), "a")) {
    std::fprintf(file, "%s\n", url.c_str());
    std::fclose(file);
  }
  // True even if the log could not be opened: a test run that names a log starts no browser.
  return true;
}

}  // namespace

void open_outside(Host& host, const std::string& url, std::function<void(const std::string& error)> done) {
  const Decision decision = check_open_url(url, host.context.config.open_domains);
  if (!decision.allowed) {
    done(decision.error);
    return;
  }
  if (record_for_tests(url)) {
    done("");
    return;
  }
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, on_launched,
                                          new OpenRequest{url, std::move(done)});
}

}  // namespace orvane
