#include "quit.h"

#include <memory>
#include <string>
#include <utility>

#include "autosave.h"
#include "command_call.h"
#include "config/json_text.h"
#include "host_state.h"
#include "printing.h"
#include "test_hooks.h"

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

// How often an open question about a print looks at how far its job has got.
constexpr guint kPrintLookMs = 250;

constexpr const char* kNotSavedTitle = "Not Saved";
constexpr const char* kNotSavedPrimary = "Your latest changes are not saved on this computer.";

// Why a write failed, in words for the question (none: it says only that
// the write failed).
std::string failure_reason(const HostError& failure) {
  if (failure.code == error_code::kNoSpace) return "the disk is full";
  if (failure.code == error_code::kReadOnly) return "the disk is read-only";
  if (failure.code == error_code::kNoPermission) return "the system does not let it write there";
  return {};
}

// The quit's waits on the page and on a write, which a test build may
// shorten (test_hooks.h).
guint check_timeout_ms() { return quit_check_timeout_ms() ? quit_check_timeout_ms() : kQuitCheckTimeoutMs; }
guint write_wait_ms() { return quit_write_wait_ms() ? quit_write_wait_ms() : kWritesTimeoutMs; }

const char* step_name(QuitFlow::Step step) {
  switch (step) {
    case QuitFlow::Step::Idle: return "idle";
    case QuitFlow::Step::AskingAboutPrint: return "asking-about-print";
    case QuitFlow::Step::CheckingPage: return "checking-page";
    case QuitFlow::Step::WaitingForWrite: return "waiting-for-write";
    case QuitFlow::Step::AskingAboutChanges: return "asking-about-changes";
    case QuitFlow::Step::SavingFile: return "saving-file";
    case QuitFlow::Step::Closing: return "closing";
    case QuitFlow::Step::WaitingForWrites: return "waiting-for-writes";
    case QuitFlow::Step::Done: return "done";
  }
  return "?";
}

}  // namespace

// A question to the page and what takes its answer. Only the latest
// question's answer is taken, and none once the quit flow is gone.
struct QuitFlow::PageQuestion {
  std::weak_ptr<QuitFlow*> flow;
  unsigned number;
  PageAnswer answered;
};

QuitFlow::QuitFlow(Host& host) : host_(host) {
  host_.activity_ended = [this](Activity activity, const HostError* failure) { activity_ended(activity, failure); };
}

QuitFlow::~QuitFlow() {
  host_.activity_ended = nullptr;
  stop_timer();
  close_dialog();
}

// --- Steps ------------------------------------------------------------------

void QuitFlow::go(Step step) {
  stop_timer();
  step_ = step;
  if constexpr (kTestBuild) record_quit_event("{\"step\":" + json_string(step_name(step)) + "}");
}

// The user chose to stay: the window stays as it is, and an answer still on
// its way is for a question no longer asked.
void QuitFlow::cancel() {
  close_dialog();
  ++question_;
  go(Step::Idle);
}

void QuitFlow::request(QuitHow how) {
  if (step_ == Step::Closing || step_ == Step::WaitingForWrites || step_ == Step::Done) return;
  if (how == QuitHow::Now || !host_.view) {
    close_page();
    return;
  }
  switch (step_) {
    case Step::Idle:
      // A print being printed, or a job of an earlier one not yet all sent:
      // quitting would drop it.
      if (print_in_flight(host_) || print_job_state(host_) == PrintJobState::Unsent) ask_about_print();
      else check_page();
      break;
    case Step::SavingFile:
      // The page owes the saved file's answer, and a page that hangs never
      // gives it: the user may quit without it.
      if (dialog_) gtk_window_present(GTK_WINDOW(dialog_));
      else offer_quit_while_saving();
      break;
    default:
      // A question on screen comes forward; the other steps end by
      // themselves within their time-outs.
      if (dialog_) gtk_window_present(GTK_WINDOW(dialog_));
      break;
  }
}

void QuitFlow::activity_ended(Activity activity, const HostError* failure) {
  switch (activity) {
    case Activity::Printing:
      print_ended(failure);
      break;
    case Activity::PrintJobAnswered:
      printer_answered_late(failure);
      break;
    case Activity::AutosaveWrites:
      write_failure_ = failure ? failure_reason(*failure) : "";
      if (step_ == Step::WaitingForWrite) decide(false);
      else if (step_ == Step::AskingAboutChanges) writes_ended_while_asked(failure);
      else if (step_ == Step::WaitingForWrites) end_application();
      break;
  }
}

void QuitFlow::ask_about_print() {
  go(Step::AskingAboutPrint);
  ask_print_question(PrintQuestion::OnItsWay);
}

// The print the user waited for in the question is over. Printed (or with
// the printer): the question is answered, and the quit goes on, unless a job
// of an earlier print is still being sent, which the question then tells.
void QuitFlow::print_ended(const HostError* failure) {
  if (step_ != Step::AskingAboutPrint || print_question_ != PrintQuestion::OnItsWay) return;
  if (failure) {
    print_did_not_get_there(*failure);
  } else if (print_job_state(host_) != PrintJobState::Unsent) {
    check_page();
  } else {
    const Words before = print_words();
    print_file_.clear();
    told_print_state_ = PrintJobState::Unsent;
    if (const Words now = print_words(); now.secondary != before.secondary) retell(now);
  }
}

// The user waited for the printer, and the print ended without getting
// there (the printer never confirmed it, did not take it, or the print
// failed): Orvane stays open, and says so and why, rather than quit or drop
// the quit unsaid.
void QuitFlow::print_did_not_get_there(const HostError& failure) {
  if (failure.code == error_code::kNotConfirmed) ask_print_question(PrintQuestion::NotConfirmed);
  else if (failure.code == error_code::kPrinterRefused) ask_print_question(PrintQuestion::Refused);
  else ask_print_question(PrintQuestion::Failed);
}

// The printer took or refused a job after its print had reached its time
// limit. Asked about that job alone, the user waited for the printer to have
// it: the quit goes on, or asks again if the printer refused it. Told that
// Orvane stayed open because the printer had not confirmed it, the user gets
// the printer's answer in that question's words and gives the answer
// there: Orvane never quits on its own for a late answer.
void QuitFlow::printer_answered_late(const HostError* refusal) {
  if (step_ != Step::AskingAboutPrint) return;
  switch (print_question_) {
    case PrintQuestion::OnItsWay:
      if (print_in_flight(host_)) return;  // the question waits for the print in progress
      if (refusal) ask_print_question(PrintQuestion::Refused);
      else if (print_job_state(host_) != PrintJobState::Unsent) check_page();
      break;
    case PrintQuestion::NotConfirmed:
      print_question_ = refusal ? PrintQuestion::Refused : PrintQuestion::TakenLate;
      retell(print_words());
      break;
    default:
      break;
  }
}

// While the question is open, the job may leave Orvane: the question then
// says what quitting does from there.
void QuitFlow::ask_print_question(PrintQuestion question) {
  print_question_ = question;
  if (question == PrintQuestion::OnItsWay) print_file_ = print_file_in_flight(host_);
  told_print_state_ = print_job_state(host_);
  const auto answered = [this](gint response) {
    if (response == kQuitAnyway) quit_without_print();
    else cancel();
  };
  if (question == PrintQuestion::OnItsWay)
    ask(print_words(), {{"_Quit Anyway", kQuitAnyway}, {"_Cancel", GTK_RESPONSE_CANCEL}}, answered);
  else
    ask(print_words(), {{"_Quit", kQuitAnyway}, {"_Stay Open", GTK_RESPONSE_CANCEL}}, answered);
  if (question == PrintQuestion::OnItsWay || question == PrintQuestion::NotConfirmed)
    retell_timer_ = g_timeout_add(kPrintLookMs, on_retell_print, this);
}

// What the print question says, for how far the print has got: a print to
// a file not yet written leaves the file as it was; a job not all sent is
// dropped by quitting; one all sent may print whatever Orvane does.
QuitFlow::Words QuitFlow::print_words() const {
  const bool unsent = told_print_state_ == PrintJobState::Unsent;
  switch (print_question_) {
    case PrintQuestion::OnItsWay:
      if (!print_file_.empty()) {
        return {"Printing", "A print is still being written to a file.",
                "If you quit now, nothing is written to " + print_file_ + ": a file already at that name stays as it was" +
                    (unsent ? ", and a print still being sent to a printer is not printed" : "") +
                    ". Wait, and Orvane quits as soon as the file is written."};
      }
      if (told_print_state_ == PrintJobState::Unconfirmed) {
        return {"Printing", "A print is still on its way to the printer.",
                "Orvane has sent it, and the printer has not confirmed it yet: if you quit now, it may still print. "
                "Wait, and Orvane quits as soon as the printer has it."};
      }
      return {"Printing", "A print is still on its way to the printer.",
              "If you quit now, it is not printed. Wait, and Orvane quits as soon as the printer has it."};
    case PrintQuestion::NotConfirmed:
      if (unsent) {
        return {"Print Not Confirmed", "Orvane did not quit: the printer has not confirmed the print job.",
                "Orvane is still sending it: if you quit now, it is not printed. Stay open, and it may still print; "
                "check the printer's queue before you print again."};
      }
      return {"Print Not Confirmed", "Orvane did not quit: the printer has not confirmed the print job.",
              "It may still print: check the printer's queue before you print again. Quit now, or stay to print again."};
    case PrintQuestion::TakenLate:
      return {"Print Confirmed", "Orvane did not quit, and the printer has now taken the print job.",
              "It prints whether Orvane stays open or not. Quit now, or stay open."};
    case PrintQuestion::Refused:
      return {"Print Failed", "Orvane did not quit: the printer did not take the print job.",
              "Orvane says why in its window. Quit now, or stay to print again."};
    case PrintQuestion::Failed:
      break;
  }
  if (!print_file_.empty()) {
    return {"Print Failed", "Orvane did not quit: the print was not written to the file.",
            "Orvane says why in its window; nothing was written to " + print_file_ +
                ". Quit now, or stay to print again."};
  }
  return {"Print Failed", "Orvane did not quit: the print did not reach the printer.",
          "Orvane says why in its window. Quit now, or stay to print again."};
}

// A job answered by the printer ends the question instead (activity_ended).
void QuitFlow::retell_print() {
  const PrintJobState state = print_job_state(host_);
  if (state == told_print_state_ || state == PrintJobState::None) return;
  const Words before = print_words();
  told_print_state_ = state;
  Words now = print_words();
  if (now.secondary != before.secondary) retell(now);
}

gboolean QuitFlow::on_retell_print(gpointer data) {
  auto* self = static_cast<QuitFlow*>(data);
  if (self->step_ != Step::AskingAboutPrint || !self->dialog_) {
    self->retell_timer_ = 0;
    return G_SOURCE_REMOVE;
  }
  self->retell_print();
  return G_SOURCE_CONTINUE;
}

// The user chose to quit without the print, as the question said: it ends
// here (quietly: the user chose so), and what has not left Orvane of a job
// never does, whatever the rest of the quit asks; nothing of it can land
// while the page is checked and closed.
void QuitFlow::quit_without_print() {
  check_page();
  cancel_print_run(host_);
  stop_unsent_print_jobs(host_);
}

void QuitFlow::check_page() {
  close_dialog();
  if (!host_.view) {
    close_page();
    return;
  }
  go(Step::CheckingPage);
  start_timer(check_timeout_ms(), &QuitFlow::check_timed_out);
  ask_page("check", [this](const std::string& state, const std::string& detail) { page_checked(state, detail); });
}

void QuitFlow::check_timed_out() {
  g_warning("the page did not answer within %u ms before quitting", check_timeout_ms());
  ++question_;  // its late answer is no longer awaited
  page_checked("", "");
}

// No answer (an older page, or one too busy to answer in time) leaves it to
// what the host itself knows. A write still running decides: its outcome is
// what is on the disk.
void QuitFlow::page_checked(const std::string& state, const std::string& detail) {
  page_unsaved_ = state == "unsaved";
  detail_ = detail;
  // The page knows its changes are not kept: asked at once. A write still
  // running that ends meanwhile updates the question.
  if (!page_unsaved_ && autosave_writes_pending(host_)) {
    go(Step::WaitingForWrite);
    start_timer(write_wait_ms(), &QuitFlow::write_timed_out);
    return;
  }
  decide(false);
}

void QuitFlow::write_timed_out() {
  g_warning("the autosave was not written within %u ms; asking before quitting", write_wait_ms());
  decide(true);
}

// The page may say its changes are kept (a view-only page keeps none of its
// own), but that does not undo a write of the host's that failed.
void QuitFlow::decide(bool write_unsure) {
  if (page_unsaved_ || host_.autosave_last_failed || write_unsure) ask_about_changes(write_unsure);
  else close_page();
}

void QuitFlow::ask_about_changes(bool write_unsure) {
  go(Step::AskingAboutChanges);
  write_unsure_ = write_unsure;
  ask(changes_words(), {{"_Quit Anyway", kQuitAnyway}, {"_Cancel", GTK_RESPONSE_CANCEL}, {"_Save a File…", kSaveFile}},
      [this](gint response) {
        if (response == kQuitAnyway) close_page();
        else if (response == kSaveFile && host_.view) save_file();
        else cancel();
      });
}

QuitFlow::Words QuitFlow::changes_words() const {
  if (!detail_.empty()) return {kNotSavedTitle, kNotSavedPrimary, detail_};
  if (write_unsure_) {
    return {kNotSavedTitle, kNotSavedPrimary,
            "The disk has not finished writing them. Save them to a file, or they may be lost when Orvane quits."};
  }
  if (!write_failure_.empty()) {
    return {kNotSavedTitle, kNotSavedPrimary,
            "Orvane could not autosave them: " + write_failure_ + ". Save them to a file, or they are lost when Orvane quits."};
  }
  return {kNotSavedTitle, kNotSavedPrimary,
          "Orvane could not autosave them. Save them to a file, or they are lost when Orvane quits."};
}

// The writes ended while the user is asked about changes not on the disk.
// Failed: the question says so from now on. On the disk: nothing is lost
// by quitting any more, and the quit the user asked for goes on; unless the
// page had said why its changes were not kept, which it is asked again.
void QuitFlow::writes_ended_while_asked(const HostError* failure) {
  if (failure) {
    write_unsure_ = false;
    detail_.clear();
    retell(changes_words());
    return;
  }
  if (!page_unsaved_) {
    close_page();
    return;
  }
  recheck_page();
}

// Asked without a word to the user, who keeps the question meanwhile: an
// answer the user gives first (a file, Cancel) makes the page's moot.
void QuitFlow::recheck_page() {
  start_timer(check_timeout_ms(), &QuitFlow::recheck_timed_out);
  ask_page("check", [this](const std::string& state, const std::string& detail) {
    stop_timer();
    if (step_ != Step::AskingAboutChanges) return;
    if (state == "kept" && !host_.autosave_last_failed) {
      close_page();
    } else if (state == "unsaved" && detail != detail_) {
      detail_ = detail;
      retell(changes_words());
    }
  });
}

// The question stays as it was: the page's last word is still the best known.
void QuitFlow::recheck_timed_out() { ++question_; }

void QuitFlow::save_file() {
  go(Step::SavingFile);
  ask_page("save", [this](const std::string& state, const std::string&) { file_saved(state); });
}

void QuitFlow::offer_quit_while_saving() {
  ask({"Saving", "Orvane is still waiting for your changes to be saved to a file.",
       "If you quit now, the changes that are not autosaved are lost."},
      {{"_Quit Anyway", kQuitAnyway}, {"_Keep Waiting", GTK_RESPONSE_CANCEL}}, [this](gint response) {
        if (response == kQuitAnyway) close_page();
        // Keep Waiting: the saved file's answer goes on as before.
      });
}

// Saved: nothing is lost any more. Cancelled or failed: the page has said
// so, and the window stays.
void QuitFlow::file_saved(const std::string& state) {
  if (state == "saved") close_page();
  else cancel();
}

// --- Closing ----------------------------------------------------------------

void QuitFlow::close_page() {
  close_dialog();
  ++question_;
  go(Step::Closing);
  if (!host_.view) {
    finish();
    return;
  }
  start_timer(kCloseTimeoutMs, &QuitFlow::close_timed_out);
  // Runs the page's beforeunload handlers, then emits "close".
  webkit_web_view_try_close(host_.view);
}

void QuitFlow::close_timed_out() {
  g_warning("the page did not close within %u ms; quitting anyway", kCloseTimeoutMs);
  finish();
}

void QuitFlow::page_closed() {
  if (!host_.view || step_ == Step::WaitingForWrites || step_ == Step::Done) return;
  if (step_ != Step::Closing) {  // the page closed itself
    close_dialog();
    ++question_;
    go(Step::Closing);
    start_timer(kCloseTimeoutMs, &QuitFlow::close_timed_out);
  }
  if (leaving_page_) return;
  leaving_page_ = true;
  // Destroying the view right away would race the pagehide and unload
  // handlers' storage writes against the end of the process. Leaving the
  // page for a blank one runs them, and the blank page has loaded only once
  // they are done.
  gtk_widget_hide(GTK_WIDGET(host_.window));
  g_signal_connect(host_.view, "load-changed", G_CALLBACK(on_blank_loaded), this);
  g_signal_connect(host_.view, "load-failed", G_CALLBACK(on_blank_failed), this);
  webkit_web_view_load_uri(host_.view, kBlankPage);
}

// The page is done (or did not finish in time): a print still running ends
// here, its dialog and files with it, and the application ends once the
// page's last autosave (sent by its beforeunload or pagehide handler) is on
// the disk.
void QuitFlow::finish() {
  if (step_ != Step::Closing) return;
  go(Step::WaitingForWrites);
  end_print_run(host_, {error_code::kWindowClosed, "The window closed before printing"});
  // What the printer has not got of a job by now, it never gets: the user
  // was told quitting drops it.
  stop_unsent_print_jobs(host_);
  if (autosave_writes_pending(host_)) {
    start_timer(kWritesTimeoutMs, &QuitFlow::writes_timed_out);
    return;
  }
  end_application();
}

void QuitFlow::writes_timed_out() {
  g_warning("the autosave was not written within %u ms; quitting anyway", kWritesTimeoutMs);
  end_application();
}

void QuitFlow::end_application() {
  go(Step::Done);
  close_dialog();
  if (host_.window) {
    GtkWidget* window = GTK_WIDGET(host_.window);
    host_.window = nullptr;
    host_.view = nullptr;
    gtk_widget_destroy(window);
  }
  g_application_quit(G_APPLICATION(host_.app));
}

// --- Questions, answers and time-outs ---------------------------------------

// A question in the application's own words, modal to the window. The
// buttons are (label, response) pairs, the last one the default; `answer`
// gets the response once the question has gone.
void QuitFlow::ask(const Words& words, std::initializer_list<std::pair<const char*, gint>> buttons, Answer answer) {
  close_dialog();
  GtkWidget* dialog = gtk_message_dialog_new(host_.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", words.primary.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", words.secondary.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), words.title);
  gint last = GTK_RESPONSE_CANCEL;
  for (const auto& [label, response] : buttons) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), label, response);
    last = response;
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), last);
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), this);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroyed), this);
  dialog_ = dialog;
  answer_ = std::move(answer);
  gtk_widget_show(dialog);
  if constexpr (kTestBuild) {
    record_quit_event("{\"asked\":" + json_string(words.title) + ",\"text\":" + json_string(words.primary) +
                      ",\"detail\":" + json_string(words.secondary) + "}");
  }
}

void QuitFlow::retell(const Words& words) {
  if (!dialog_) return;
  gtk_window_set_title(GTK_WINDOW(dialog_), words.title);
  g_object_set(dialog_, "text", words.primary.c_str(), nullptr);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s", words.secondary.c_str());
  if constexpr (kTestBuild) {
    record_quit_event("{\"retold\":" + json_string(words.title) + ",\"text\":" + json_string(words.primary) +
                      ",\"detail\":" + json_string(words.secondary) + "}");
  }
}

void QuitFlow::close_dialog() {
  answer_ = nullptr;
  if (retell_timer_) g_source_remove(retell_timer_);
  retell_timer_ = 0;
  if (!dialog_) return;
  GtkWidget* dialog = std::exchange(dialog_, nullptr);
  gtk_widget_destroy(dialog);
}

void QuitFlow::on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<QuitFlow*>(data);
  if (GTK_WIDGET(dialog) != self->dialog_) return;
  Answer answer = std::move(self->answer_);
  self->close_dialog();
  if (answer) answer(response);
}

// The window went, and its questions with it.
void QuitFlow::on_dialog_destroyed(GtkWidget* dialog, gpointer data) {
  auto* self = static_cast<QuitFlow*>(data);
  if (dialog != self->dialog_) return;
  self->dialog_ = nullptr;
  self->answer_ = nullptr;
}

void QuitFlow::ask_page(const char* what, PageAnswer answered) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "question", "s", what);
  webkit_web_view_call_async_javascript_function(host_.view, kAskPage, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, nullptr, on_page_answered,
                                                 new PageQuestion{self_, ++question_, std::move(answered)});
}

void QuitFlow::on_page_answered(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PageQuestion> question(static_cast<PageQuestion*>(data));
  GErrorPtr error;
  const GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, out(error)));
  const std::shared_ptr<QuitFlow*> flow = question->flow.lock();
  if (!flow || question->number != (*flow)->question_) return;
  std::string state, detail;
  if (error) {
    g_warning("the page did not answer before quitting: %s", error->message);
  } else if (value && jsc_value_is_object(value.get())) {
    state = js_string_property(value.get(), "state").value_or("");
    detail = js_string_property(value.get(), "detail").value_or("");
  }
  question->answered(state, detail);
}

void QuitFlow::start_timer(guint ms, void (QuitFlow::*expired)()) {
  stop_timer();
  expired_ = expired;
  timer_ = g_timeout_add(ms, on_timer, this);
}

void QuitFlow::stop_timer() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  expired_ = nullptr;
}

gboolean QuitFlow::on_timer(gpointer data) {
  auto* self = static_cast<QuitFlow*>(data);
  self->timer_ = 0;
  if (const auto expired = std::exchange(self->expired_, nullptr)) (self->*expired)();
  return G_SOURCE_REMOVE;
}

void QuitFlow::on_blank_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<QuitFlow*>(data)->finish();
}

gboolean QuitFlow::on_blank_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<QuitFlow*>(data)->finish();
  return FALSE;
}

void request_quit(Host& host, QuitHow how) {
  if (host.quit) host.quit->request(how);
}

void on_page_closed(Host& host) {
  if (host.quit) host.quit->page_closed();
}

}  // namespace orvane
