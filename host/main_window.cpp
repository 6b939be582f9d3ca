/*
 * Builds the application's window around a web view, and later swaps that view on request.
 * create_main_window sets host.window before attach_view, which puts the view there and records it
 * in host.view. Both ways in load the address of the first configured window, so config.windows
 * must not be empty. A request to close the window goes to request_quit instead of destroying it.
 */
#include "main_window.h"

#include <cstdio>

#include "gobject_ptr.h"
#include "quit.h"
#include "test_hooks.h"
#include "web_setup.h"

namespace orvane {
namespace {

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  request_quit(*static_cast<Host*>(data));
  return TRUE;  // the quit path destroys the window once the page has closed
}

void force_dark_theme(const Rgba8& background) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  char css[160];
  // The alpha of the colour is left out; red 16, green 32, blue 48 gives #102030.
  std::snprintf(css, sizeof css, "window, window.background { background-color: #%02X%02X%02X; }", background.red,
                background.green, background.blue);
  const GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  // The screen takes its own reference to the provider, so the style outlives the local owner.
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void set_icon(GtkWindow* window, const AppContext& context) {
  if (context.icon_rgba.empty()) return;
  // The pixbuf borrows these pixels without copying or freeing them, so context.icon_rgba must
  // stay unchanged for as long as GTK uses the icon. A row is four bytes per pixel: 32 pixels make
  // 128 bytes.
  const GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(context.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                            context.icon_size, context.icon_size, context.icon_size * 4,
                                                            nullptr, nullptr));
  gtk_window_set_icon(window, icon.get());
  gtk_window_set_default_icon(icon.get());
}

// Puts the view into the window in place of the one it shows, if any.
void attach_view(Host& host, WebKitWebView* view) {
  // A GtkWindow holds a single child, so the old view must go before the new one is added.
  // Pointers to the old view kept elsewhere are stale from here on.
  if (host.view) gtk_widget_destroy(GTK_WIDGET(host.view));
  host.view = view;
  gtk_container_add(GTK_CONTAINER(host.window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

void load_page(const Host& host, WebKitWebView* view) {
  webkit_web_view_load_uri(view, host.context.config.windows.front().url.c_str());
}

}  // namespace

bool create_main_window(Host& host, std::string& error) {
  if (fault_injected("window-setup")) {
    error = "forced failure";
    return false;
  }
  // The page starts loading before the window is built: its web process
  // starts meanwhile.
  WebKitWebView* view = create_web_view(host, false);
  if (!view) {
    error = "cannot create the web view";
    return false;
  }
  load_page(host, view);

  const WindowConfig& config = host.context.config.windows.front();
  if (config.dark_theme) force_dark_theme(config.background);
  GtkWidget* widget = gtk_application_window_new(host.app);
  if (!widget) {
    error = "cannot create the window \"" + config.label + "\"";
    // The view has no container yet to own it. Sinking its floating reference makes it ours, so it
    // can be destroyed and then released.
    g_object_ref_sink(view);
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
    return false;
  }
  host.window = GTK_WINDOW(widget);
  gtk_widget_set_name(widget, config.label.c_str());
  gtk_window_set_title(host.window, config.title.c_str());
  gtk_window_set_default_size(host.window, config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(host.window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(host.window, config.resizable);
  if (config.centered) gtk_window_set_position(host.window, GTK_WIN_POS_CENTER);
  set_icon(host.window, host.context);
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete_event), &host);
  attach_view(host, view);
  gtk_widget_show_all(widget);
  report_first_paint(host);
  return true;
}

// The new view is created first: if that fails, the old one stays in place and nullptr is
// returned.
WebKitWebView* replace_web_view(Host& host, bool controlled_by_automation) {
  if (!host.window) return nullptr;
  WebKitWebView* view = create_web_view(host, controlled_by_automation);
  if (!view) return nullptr;
  attach_view(host, view);
  load_page(host, view);
  return view;
}

}  // namespace orvane
