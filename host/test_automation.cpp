// WebDriver support, compiled only into test builds: WebKitWebDriver starts
// this binary and asks the web context for a view it controls.
#include "gobject_ptr.h"
#include "host_state.h"
#include "main_window.h"
#include "test_hooks.h"

namespace orvane {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The driver needs a view created as automation-controlled; it replaces the
  // window's view so the one window stays the one window.
  return replace_web_view(*static_cast<Host*>(data), true);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* host = static_cast<Host*>(data);
  const WebKitApplicationInfoPtr info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), host->context.config.package.product_name.c_str());
  webkit_application_info_set_version(info.get(), 1, 0, 0);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), host);
}

}  // namespace

void enable_automation(Host& host) {
  webkit_web_context_set_automation_allowed(host.web_context, TRUE);
  g_signal_connect(host.web_context, "automation-started", G_CALLBACK(on_automation_started), &host);
}

}  // namespace orvane
