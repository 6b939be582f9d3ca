#include "printing.h"

#include <string>

#include "gobject_ptr.h"
#include "test_hooks.h"

namespace orvane {
namespace {

bool print_to_test_file(WebKitPrintOperation* operation) {
  const std::string target = print_to_file_target();
  if (target.empty()) return false;
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  const GCharPtr uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  webkit_print_operation_set_print_settings(operation, settings.get());
  webkit_print_operation_print(operation);
  return true;
}

}  // namespace

void run_print_operation(Host& host, WebKitPrintOperation* operation) {
  if (!print_to_test_file(operation)) webkit_print_operation_run_dialog(operation, host.window);
}

gboolean on_print_requested(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  // FALSE lets WebKit show the platform's print dialog itself.
  return print_to_test_file(operation) ? TRUE : FALSE;
}

}  // namespace orvane
