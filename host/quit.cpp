#include "quit.h"

#include <string>

#include "command_call.h"
#include "printing.h"

namespace orvane {
namespace {

constexpr const char* kBlankPage = "about:blank";

// What the host asks the page, through the host script's __ask: "check"
// writes a pending autosave and answers {state: "kept" | "unsaved",
// detail}; "save" saves the session to a file the user chooses and answers
// {state: "saved" | …}.
constexpr const char* kAskPage =
    "const host = window.__ORVANE_HOST__;\n"
    "return host && typeof host.__ask === 'function' ? await host.__ask('quit', question) : null;";

enum QuitResponse { kSaveFile = 1, kQuitAnyway = 2 };

void close_page(Host& host);
void check_page(Host& host);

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
  host->quit_writes_given_up = true;
  finish_quit(*host);
  return G_SOURCE_REMOVE;
}

gboolean on_blank_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  finish_quit(*static_cast<Host*>(data));
  return FALSE;
}

// --- Asking first -----------------------------------------------------------

void forget_question(Host& host) {
  ++host.quit_question;  // an answer still on its way is for an older question
  if (host.quit_check_timeout) {
    g_source_remove(host.quit_check_timeout);
    host.quit_check_timeout = 0;
  }
  if (host.quit_dialog) {
    GtkWidget* dialog = host.quit_dialog;
    host.quit_dialog = nullptr;
    gtk_widget_destroy(dialog);
  }
  host.quit_dialog_about_print = false;
}

void stop_asking(Host& host) {
  forget_question(host);
  host.quit_asking = false;
}

void go_on_quitting(Host& host) {
  stop_asking(host);
  close_page(host);
}

using Answer = void (*)(Host&, gint response);

void on_question_answered(GtkDialog* dialog, gint response, gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (GTK_WIDGET(dialog) != host->quit_dialog) return;
  auto answer = reinterpret_cast<Answer>(g_object_get_data(G_OBJECT(dialog), "orvane-answer"));
  host->quit_dialog = nullptr;
  host->quit_dialog_about_print = false;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  answer(*host, response);
}

// A question in the application's own words, modal to the window. The
// buttons are (label, response) pairs, the last one the default.
void ask(Host& host, const char* title, const std::string& primary, const std::string& secondary,
         std::initializer_list<std::pair<const char*, gint>> buttons, Answer answer) {
  GtkWidget* dialog = gtk_message_dialog_new(host.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", primary.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  gint last = GTK_RESPONSE_CANCEL;
  for (const auto& [label, response] : buttons) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), label, response);
    last = response;
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), last);
  g_object_set_data(G_OBJECT(dialog), "orvane-answer", reinterpret_cast<gpointer>(answer));
  g_signal_connect(dialog, "response", G_CALLBACK(on_question_answered), &host);
  host.quit_dialog = dialog;
  gtk_widget_show(dialog);
}

void answer_about_print(Host& host, gint response) {
  if (response == kQuitAnyway) check_page(host);
  else stop_asking(host);
}

void ask_about_print(Host& host) {
  ask(host, "Printing", "A print is still on its way to the printer.",
      "If you quit now, it is not printed. Wait, and Orvane quits as soon as the printer has it.",
      {{"_Quit Anyway", kQuitAnyway}, {"_Cancel", GTK_RESPONSE_CANCEL}}, answer_about_print);
  host.quit_dialog_about_print = true;
}

struct PageQuestion {
  Host* host;
  unsigned number;
  void (*answered)(Host&, const std::string& state, const std::string& detail);
};

void on_page_answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PageQuestion> question(static_cast<PageQuestion*>(data));
  GErrorPtr error;
  const GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, out(error)));
  Host& host = *question->host;
  if (question->number != host.quit_question || !host.quit_asking) return;
  if (host.quit_check_timeout) {
    g_source_remove(host.quit_check_timeout);
    host.quit_check_timeout = 0;
  }
  std::string state, detail;
  if (error) {
    g_warning("the page did not answer before quitting: %s", error->message);
  } else if (value && jsc_value_is_object(value.get())) {
    state = js_string_property(value.get(), "state").value_or("");
    detail = js_string_property(value.get(), "detail").value_or("");
  }
  question->answered(host, state, detail);
}

void ask_page(Host& host, const char* what, void (*answered)(Host&, const std::string&, const std::string&)) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "question", "s", what);
  webkit_web_view_call_async_javascript_function(host.view, kAskPage, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, on_page_answered,
                                                 new PageQuestion{&host, host.quit_question, answered});
}

void answer_about_changes(Host& host, gint response);

void changes_saved(Host& host, const std::string& state, const std::string&) {
  // Saved: nothing is lost any more. Cancelled or failed: the page has said
  // so, and the window stays.
  if (state == "saved") go_on_quitting(host);
  else stop_asking(host);
}

void answer_about_changes(Host& host, gint response) {
  if (response == kQuitAnyway) {
    go_on_quitting(host);
  } else if (response == kSaveFile && host.view) {
    ask_page(host, "save", changes_saved);
  } else {
    stop_asking(host);
  }
}

void page_checked(Host& host, const std::string& state, const std::string& detail) {
  // No answer (an older page, or one too busy to answer in time): what the
  // host itself knows, whether its last autosave write failed.
  const bool unsaved = state == "unsaved" || (state.empty() && host.autosave_last_failed);
  if (!unsaved) {
    go_on_quitting(host);
    return;
  }
  ask(host, "Not Saved", "Your latest changes are not saved on this computer.",
      detail.empty() ? "Orvane could not autosave them. Save them to a file, or they are lost when Orvane quits."
                     : detail,
      {{"_Quit Anyway", kQuitAnyway}, {"_Cancel", GTK_RESPONSE_CANCEL}, {"_Save a File…", kSaveFile}},
      answer_about_changes);
}

gboolean on_check_timeout(gpointer data) {
  auto* host = static_cast<Host*>(data);
  host->quit_check_timeout = 0;
  g_warning("the page did not answer within %u ms before quitting", kQuitCheckTimeoutMs);
  ++host->quit_question;  // its late answer is no longer awaited
  page_checked(*host, "", "");
  return G_SOURCE_REMOVE;
}

void check_page(Host& host) {
  if (!host.view) {
    go_on_quitting(host);
    return;
  }
  host.quit_check_timeout = g_timeout_add(kQuitCheckTimeoutMs, on_check_timeout, &host);
  ask_page(host, "check", page_checked);
}

// --- Closing ----------------------------------------------------------------

void close_page(Host& host) {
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

}  // namespace

void request_quit(Host& host, QuitHow how) {
  if (host.quitting) return;
  if (how == QuitHow::Now || !host.view) {
    stop_asking(host);
    close_page(host);
    return;
  }
  if (host.quit_asking) {
    // Asked again while a question is open: the question comes forward.
    if (host.quit_dialog) gtk_window_present(GTK_WINDOW(host.quit_dialog));
    return;
  }
  host.quit_asking = true;
  if (print_in_flight(host)) ask_about_print(host);
  else check_page(host);
}

void on_print_run_over(Host& host, bool printed) {
  if (!host.quit_asking || !host.quit_dialog_about_print) return;
  // The printer has the job: the question is answered, the quit goes on. A
  // run that failed stays to be read (the page says why): no quit then.
  forget_question(host);
  if (printed) check_page(host);
  else host.quit_asking = false;
}

void on_page_closed(Host& host) {
  if (!host.view) return;
  if (!host.quitting) {  // the page closed itself
    stop_asking(host);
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
  stop_asking(host);
  // A print still running ends here, its dialog and files with it.
  end_print_run(host, {error_code::kWindowClosed, "The window closed before printing"});
  // The page's last autosave (sent by its beforeunload or pagehide handler)
  // is still being written: the process ends once it is on the disk.
  if (autosave_writes_pending(host) && !host.quit_writes_given_up) {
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
