// shell.open, event.listen and webview.print.
#include <gtk/gtk.h>

#include "commands.h"
#include "host_state.h"
#include "shell_open.h"
#include "test_hooks.h"

namespace orvane {
namespace {

// A test build prints straight to a PDF; otherwise the platform's dialog.
void print_page(Host& host) {
  if (!host.view) return;
  WebKitPrintOperation* operation = webkit_print_operation_new(host.view);
  const std::string target = print_to_file_target();
  if (!target.empty()) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    webkit_print_operation_print(operation);
  } else {
    webkit_print_operation_run_dialog(operation, host.window);
  }
  g_object_unref(operation);
}

gboolean print_when_idle(gpointer data) {
  print_page(*static_cast<Host*>(data));
  return G_SOURCE_REMOVE;
}

}  // namespace

void run_shell_open(const CommandCallPtr& call) {
  const auto url = call->string_arg("url");
  if (!url) {
    call->reject("Command shell.open needs an address");
    return;
  }
  open_outside(call->host(), *url, [call](const std::string& error) {
    if (error.empty()) call->resolve_null();
    else call->reject(error);
  });
}

void run_event_listen(const CommandCallPtr& call) {
  // The page keeps its listeners itself; the host only grants the listening.
  call->resolve_null();
}

void run_webview_print(const CommandCallPtr& call) {
  // Answer first: the print dialog runs a loop of its own, and the page's
  // promise should not wait for the user.
  call->resolve_null();
  g_idle_add(print_when_idle, &call->host());
}

}  // namespace orvane
