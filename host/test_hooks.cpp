// Compiled only into test builds (see CMakeLists.txt).
#include "test_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/json_text.h"
#include "config/test_origins.h"
#include "fatal.h"
#include "gobject_ptr.h"
#include "host_state.h"
#include "quit.h"

namespace orvane {
namespace {

// An unset variable and an empty one both give "", which the hooks below read as switched off.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Reads decimal digits up to the first other character: "250ms" gives 250, while "abc" gives 0,
// the same as an unset variable.
unsigned env_ms(const char* name) {
  const std::string value = env(name);
  return value.empty() ? 0 : static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
}

}  // namespace

// The whole value must match, so a run can name one point: "app-build,window-setup" matches
// neither of the two.
bool fault_injected(const char* point) { return env("ORVANE_TEST_FAULT") == point; }

std::string print_to_file_target() { return env("ORVANE_TEST_PRINT_TO"); }

std::string print_limit_gate() { return env("ORVANE_TEST_PRINT_LIMIT_GATE"); }

unsigned autosave_write_delay_ms() { return env_ms("ORVANE_TEST_AUTOSAVE_DELAY_MS"); }

unsigned quit_check_timeout_ms() { return env_ms("ORVANE_TEST_QUIT_CHECK_MS"); }

unsigned quit_write_wait_ms() { return env_ms("ORVANE_TEST_QUIT_WRITE_WAIT_MS"); }

// Blocks the calling thread and looks for the file every 20 ms, without a time limit: a test that
// sets the gate must also create the file, or the write never goes on.
void wait_at_autosave_gate() {
  const std::string gate = env("ORVANE_TEST_AUTOSAVE_GATE");
  if (gate.empty()) return;
  while (!g_file_test(gate.c_str(), G_FILE_TEST_EXISTS)) g_usleep(20000);
}

std::string open_url_log() { return env("ORVANE_TEST_OPEN_LOG"); }

void record_refused_navigation(const char* uri) {
  const std::string log = env("ORVANE_TEST_REFUSED_LOG");
  if (log.empty()) return;
  // Opened and closed for each line, so the text has left the stdio buffer when this returns and a
  // waiting test can read it.
  if (FILE* file = std::fopen(log.c_str(), "a")) {
    // A null address still writes an empty line, so the refusal itself stays visible to the test.
    std::fprintf(file, "%s\n", uri ? uri : "");
    std::fclose(file);
  }
}

// The caller passes the JSON without a line end, which is added here. If the log cannot be opened,
// the line is dropped and the quit goes on.
void record_quit_event(const std::string& json_line) {
  const std::string log = env("ORVANE_TEST_QUIT_LOG");
  if (log.empty()) return;
  if (FILE* file = std::fopen(log.c_str(), "a")) {
    std::fprintf(file, "%s\n", json_line.c_str());
    std::fclose(file);
  }
}

// The values go in straight from getenv, not through env(), so an unset variable arrives as null
// and stays distinct from an empty one. A non-empty result describes a problem and ends the
// process.
void apply_test_ai_origins(AppConfig& config) {
  constexpr const char* kProvider = "ORVANE_TEST_AI_PROVIDER";
  constexpr const char* kRelay = "ORVANE_TEST_AI_RELAY";
  const std::string problem =
      override_ai_origins(config, std::getenv(kProvider), std::getenv(kRelay), kProvider, kRelay);
  if (!problem.empty()) fatal("Orvane (test build): " + problem);
}

// Reads the origins out of the configuration, so any override must have been applied before this
// runs. The script goes to the top frame only and reaches pages loaded after it is added, not one
// already open.
void give_page_test_settings(Host& host) {
  const std::string text = test_settings_script(host.context.config.ai_origins);
  const WebKitUserScriptPtr script(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                          nullptr));
  webkit_user_content_manager_add_script(host.content_manager, script.get());
}

namespace {

// Waits for the page's first contentful paint (at most 10 s) and answers its
// time on the wall clock, or -1.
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

// Prints the paint time in milliseconds since the epoch, the sum of the page's timeOrigin and the
// entry's startTime: 1000000 and 85.5 would print 1000085.5. The value -1.0 stands both for a page
// that did not paint in time and for a script call that failed.
void on_first_paint(GObject* view, GAsyncResult* result, gpointer data) {
  auto* host = static_cast<Host*>(data);
  double when = -1;
  {
    // The inner block releases the script's value and any error before the quit is requested.
    GErrorPtr error;
    const GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, out(error)));
    if (value) when = jsc_value_to_double(value.get());
  }
  std::printf("orvane-first-paint-epoch-ms %.1f\n", when);
  // Stdout is buffered in blocks when it goes to a pipe; the flush lets the reading process see
  // the line at once.
  std::fflush(stdout);
  request_quit(*host);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Disconnects before the script starts, so a later load cannot begin a second measurement. The
  // match needs the same function and data pointer that report_first_paint connected.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
  webkit_web_view_call_async_javascript_function(view, kFirstPaintScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_first_paint, data);
}

}  // namespace

void report_first_paint(Host& host) {
  // Needs the view to exist already, and must run before its load finishes, since the signal is
  // not repeated for a late listener.
  if (env("ORVANE_TEST_REPORT_PAINT").empty() || !host.view) return;
  g_signal_connect(host.view, "load-changed", G_CALLBACK(on_load_changed), &host);
}

namespace {

std::string button_label(GtkDialog* dialog, gint response) {
  // A dialog without a widget for this response gives null, and the label is then recorded as "".
  GtkWidget* widget = gtk_dialog_get_widget_for_response(dialog, response);
  const gchar* label = widget && GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : nullptr;
  return label ? label : "";
}

// Runs for every widget that is mapped in the process, so it must sort out the file choosers
// itself; values[0] holds the widget that emitted the signal. Each path returns TRUE, because
// FALSE would remove the hook after the first widget.
gboolean on_widget_mapped(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
  GObject* object = G_VALUE_HOLDS_OBJECT(&values[0]) ? static_cast<GObject*>(g_value_get_object(&values[0])) : nullptr;
  if (!object || !GTK_IS_FILE_CHOOSER_DIALOG(object)) return TRUE;
  GtkDialog* dialog = GTK_DIALOG(object);
  const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
  // Title and labels go through json_string, so quotes or line breaks in them cannot break the
  // one-line record.
  const std::string line = "{\"title\":" + json_string(title ? title : "") +
                           ",\"accept\":" + json_string(button_label(dialog, GTK_RESPONSE_ACCEPT)) +
                           ",\"cancel\":" + json_string(button_label(dialog, GTK_RESPONSE_CANCEL)) + "}\n";
  if (FILE* file = std::fopen(static_cast<const std::string*>(data)->c_str(), "a")) {
    std::fputs(line.c_str(), file);
    std::fclose(file);
  }
  return TRUE;
}

}  // namespace

void record_file_dialogs() {
  static std::string* log = nullptr;  // for the rest of the run
  const std::string path = env("ORVANE_TEST_DIALOG_LOG");
  // The pointer also marks the hook as installed: a second call returns here instead of adding
  // another hook that would write each dialog twice.
  if (log || path.empty()) return;
  log = new std::string(path);
  const gpointer widget_class = g_type_class_ref(GTK_TYPE_WIDGET);  // its signals exist from here
  // A hook on GtkWidget's own "map" signal also sees the widgets of its subclasses, so dialogs
  // created later need no connection of their own. The hook keeps the log pointer, which is why
  // the string is not freed.
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_widget_mapped, log, nullptr);
  g_type_class_unref(widget_class);
}

}  // namespace orvane
