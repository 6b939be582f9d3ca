// The yardstick of the start-up bench: a bare GTK 3 + WebKitGTK 4.1 window
// that shows a trivial page from a custom scheme and prints its first paint,
// like the host's test hook does, as "bare-first-paint-epoch-ms N". The host
// and this window are started alternately by bench/startup.js.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body style=\"background:#0b0d11;color:#ddd;font:14px sans-serif\"><p>Orvane</p></body></html>";

// The text is run as the body of an async function, which is why it can use return and await at
// its top level. The paint entry may not exist yet when loading finishes, so it is polled every 10
// ms, and -1 is returned after ten seconds.
constexpr const char* kFirstPaintScript = R"js(
  return await new Promise((resolve) => {
    const started = Date.now();
    const look = () => {
      const entry = performance.getEntriesByName('first-contentful-paint')[0];
      if (entry) resolve(performance.timeOrigin + entry.startTime);
      else if (Date.now() - started > 10000) resolve(-1);
      else setTimeout(look, 10);
    };
    look();
  });
)js";

void serve(WebKitURISchemeRequest* request, gpointer) {
  // The stream reads kPage in place and gets no function to free it, which works because the text
  // is static.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  // Drops this function's own reference; the request holds its own for as long as it reads.
  g_object_unref(stream);
}

void on_first_paint(GObject* view, GAsyncResult* result, gpointer) {
  double when = -1;
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    when = jsc_value_to_double(value);
    g_object_unref(value);
  }
  if (error) g_error_free(error);
  // Printed on failure too, with -1, so a reader waiting for the line still gets one.
  std::printf("bare-first-paint-epoch-ms %.1f\n", when);
  // Output to a pipe is buffered, so the line is pushed out before the loop ends.
  std::fflush(stdout);
  gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // The signal also fires when a load starts and commits; without this check the script would be
  // run several times.
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(view, kFirstPaintScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_first_paint, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  // The scheme has to be registered before the load below, or the address has no handler.
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
