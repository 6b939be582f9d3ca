/*
 * Sets up the web context and content manager that the views share, creates those views, and keeps
 * the injected scripts in step with the autosave the host holds. create_web_context must succeed
 * before create_web_view, which reads both objects from the host. The signal handlers receive the
 * host's address, so it must not move or die while a view or the context can still emit.
 */
#include "web_setup.h"

#include <string>

#include "autosave.h"
#include "command_dispatch.h"
#include "config/autosave_store.h"
#include "file_dialogs.h"
#include "gobject_ptr.h"
#include "host_script.h"
#include "navigation_policy.h"
#include "printing.h"
#include "quit.h"
#include "scheme_handler.h"
#include "test_hooks.h"

namespace orvane {
namespace {

// The page reaches the handler as window.webkit.messageHandlers.orvane. The signal connection and
// the registration must use this same name, or messages find no listener.
constexpr const char* kMessageHandlerName = "orvane";

// A base of "/home/user/.local/share" gives "/home/user/.local/share/orvane". Changing the suffix
// would leave existing localStorage and autosaves behind in the old folder.
std::string app_folder(const char* base) { return std::string(base) + "/orvane"; }

void on_view_close(WebKitWebView* view, gpointer data) {
  auto* host = static_cast<Host*>(data);
  // A view that has been replaced may still emit "close"; only the one the host currently shows
  // counts as the page closing.
  if (view == host->view) on_page_closed(*host);
}

}  // namespace

bool create_web_context(Host& host, GError*& error) {
  // Explicit folders: WebKit's default is named after the binary, and the
  // page's localStorage must survive restarts under a stable name.
  const std::string data_dir = app_folder(g_get_user_data_dir());
  const std::string cache_dir = app_folder(g_get_user_cache_dir());
  const GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  host.web_context = webkit_web_context_new_with_website_data_manager(data_manager.get());
  if (!host.web_context) {
    g_set_error_literal(&error, G_IO_ERROR, G_IO_ERROR_FAILED, "cannot create the web context");
    return false;
  }
  // The document viewer model keeps next to no cache, which costs little here because the page's
  // assets come from memory.
  webkit_web_context_set_cache_model(host.web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(host);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(host.web_context);
  // Secure keeps WebKit from treating the scheme as insecure mixed content; CORS-enabled lets
  // cross-origin requests to it go through the CORS checks instead of being refused for their
  // scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  host.content_manager = webkit_user_content_manager_new();
  give_page_test_settings(host);
  if (host.context.expose_script_interface) {
    // The page restores its session while its script runs, before it could
    // ask for anything: the stored autosave comes with the host's script.
    host.data_folder = data_dir;
    // Must be read before refresh_host_scripts, which builds the text into the script it injects.
    host.stored_autosave = read_stored_autosave(data_dir);
    refresh_host_scripts(host);
    // The signal is connected before the name is registered, so no message can arrive while nobody
    // listens.
    connect_command_handler(host, kMessageHandlerName);
    // With the reply variant, the page's postMessage returns a promise that the host settles. The
    // null world name means the page's own script world.
    webkit_user_content_manager_register_script_message_handler_with_reply(host.content_manager,
                                                                           kMessageHandlerName, nullptr);
  }
  enable_automation(host);
  record_file_dialogs();
  return true;
}

WebKitWebView* create_web_view(Host& host, bool controlled_by_automation) {
  const GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  // The inspector and the console copy on stdout follow the build: a release view has neither.
  webkit_settings_set_enable_developer_extras(settings.get(), kTestBuild);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), kTestBuild);
  // Context, content manager and automation flag can be set only during construction, so they are
  // passed as properties here. The new view has a floating reference, which the container it is
  // put into takes over.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host.web_context,
                                            "user-content-manager", host.content_manager, "settings",
                                            settings.get(), "is-controlled-by-automation", controlled_by_automation,
                                            nullptr));
  const Rgba8& bg = host.context.config.windows.front().background;
  // GdkRGBA takes channels from 0 to 1, so a red of 10 becomes 10 / 255, about 0.039. The
  // configuration must hold at least one window, as front() of an empty list is undefined.
  const GdkRGBA background = {bg.red / 255.0, bg.green / 255.0, bg.blue / 255.0, bg.alpha / 255.0};
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &host);
  g_signal_connect(view, "print", G_CALLBACK(on_print_requested), &host);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), &host);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), &host);
  return view;
}

void refresh_host_scripts(Host& host) {
  // Does nothing until the content manager exists, or when the page gets no script interface.
  if (!host.content_manager || !host.context.expose_script_interface) return;
  for (WebKitUserScriptPtr* old : {&host.stored_autosave_script, &host.host_script}) {
    // Takes out just the two scripts added last time, while their pointers are still held.
    // Clearing the whole manager would also drop the test settings script, and adding without
    // removing would run the scripts twice in each page.
    if (*old) webkit_user_content_manager_remove_script(host.content_manager, old->get());
    old->reset();
  }
  const std::string stored = stored_autosave_script(host.stored_autosave);
  host.stored_autosave_script.reset(webkit_user_script_new(stored.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                           nullptr));
  host.host_script.reset(webkit_user_script_new(kHostScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  // In this order: the host's script takes the stored text and removes it.
  webkit_user_content_manager_add_script(host.content_manager, host.stored_autosave_script.get());
  webkit_user_content_manager_add_script(host.content_manager, host.host_script.get());
}

}  // namespace orvane
