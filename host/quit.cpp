#include "quit.h"

#include "printing.h"

namespace orvane {
namespace {

constexpr const char* kBlankPage = "about:blank";

gboolean on_close_timeout(gpointer data) {
  auto* host = static_cast<Host*>(data);
  host->quit_timeout = 0;
  g_warning("the page did not close within %u ms; quitting anyway", kCloseTimeoutMs);
  finish_quit(*host);
  return G_SOURCE_REMOVE;
}

void on_blank_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) finish_quit(*static_cast<Host*>(data));
}

gboolean on_writes_timeout(gpointer data) {
  auto* host = static_cast<Host*>(data);
  host->quit_writes_timeout = 0;
  g_warning("the autosave was not written within %u ms; quitting anyway", kWritesTimeoutMs);
  host->autosave_writes_pending = 0;
  finish_quit(*host);
  return G_SOURCE_REMOVE;
}

gboolean on_blank_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  finish_quit(*static_cast<Host*>(data));
  return FALSE;
}

}  // namespace

void request_quit(Host& host) {
  if (host.quitting) return;
  host.quitting = true;
  if (!host.view) {
    finish_quit(host);
    return;
  }
  host.quit_timeout = g_timeout_add(kCloseTimeoutMs, on_close_timeout, &host);
  // Runs the page's beforeunload handlers, then emits "close".
  webkit_web_view_try_close(host.view);
}

void on_page_closed(Host& host) {
  if (!host.view) return;
  if (!host.quitting) {  // the page closed itself
    host.quitting = true;
    host.quit_timeout = g_timeout_add(kCloseTimeoutMs, on_close_timeout, &host);
  }
  // Destroying the view right away would race the pagehide and unload
  // handlers' storage writes against the end of the process. Leaving the
  // page for a blank one runs them, and the blank page has loaded only once
  // they are done.
  gtk_widget_hide(GTK_WIDGET(host.window));
  g_signal_connect(host.view, "load-changed", G_CALLBACK(on_blank_loaded), &host);
  g_signal_connect(host.view, "load-failed", G_CALLBACK(on_blank_failed), &host);
  webkit_web_view_load_uri(host.view, kBlankPage);
}

void finish_quit(Host& host) {
  if (host.quit_timeout) {
    g_source_remove(host.quit_timeout);
    host.quit_timeout = 0;
  }
  host.quitting = true;
  // A print still running ends here, its dialog and files with it.
  end_print_run(host, {error_code::kWindowClosed, "The window closed before printing"});
  // The page's last autosave (sent by its beforeunload or pagehide handler)
  // is still being written: the process ends once it is on the disk.
  if (host.autosave_writes_pending > 0) {
    host.quit_after_writes = true;
    if (!host.quit_writes_timeout) host.quit_writes_timeout = g_timeout_add(kWritesTimeoutMs, on_writes_timeout, &host);
    return;
  }
  if (host.quit_writes_timeout) {
    g_source_remove(host.quit_writes_timeout);
    host.quit_writes_timeout = 0;
  }
  if (host.window) {
    GtkWidget* window = GTK_WIDGET(host.window);
    host.window = nullptr;
    host.view = nullptr;
    gtk_widget_destroy(window);
  }
  g_application_quit(G_APPLICATION(host.app));
}

}  // namespace orvane
