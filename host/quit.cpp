#include "quit.h"

namespace orvane {
namespace {

gboolean on_close_timeout(gpointer data) {
  auto* host = static_cast<Host*>(data);
  host->quit_timeout = 0;
  g_warning("the page did not close within %u ms; quitting anyway", kCloseTimeoutMs);
  finish_quit(*host);
  return G_SOURCE_REMOVE;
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
  webkit_web_view_try_close(host.view);
}

void finish_quit(Host& host) {
  if (host.quit_timeout) {
    g_source_remove(host.quit_timeout);
    host.quit_timeout = 0;
  }
  host.quitting = true;
  if (host.window) {
    GtkWidget* window = GTK_WIDGET(host.window);
    host.window = nullptr;
    host.view = nullptr;
    gtk_widget_destroy(window);
  }
  g_application_quit(G_APPLICATION(host.app));
}

}  // namespace orvane
