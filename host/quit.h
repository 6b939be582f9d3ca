// Quit and window close. Asked by the user (Quit, Close Window, the window's
// close button), the host first makes sure nothing is lost without the
// user's say: a print on its way to the printer, or changes autosave could
// not put on the disk, are told in a question the user answers. Then the
// page gets to run its beforeunload, pagehide and unload handlers (which
// write a pending autosave) before the application ends.
//
// One object, QuitFlow, owns the whole of it, step by step. Every wait is
// bounded: one the user can end (a print on its way, a file being saved) by
// answering a question, every other by a time-out.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <initializer_list>
#include <string>
#include <utility>

#include "activity.h"
#include "printing.h"

namespace orvane {

struct Host;

inline constexpr guint kCloseTimeoutMs = 2000;
// How long the page may take to say whether its changes are on the disk
// (it first writes a pending autosave and waits for the answer).
inline constexpr guint kQuitCheckTimeoutMs = 3000;
// How long quitting waits for autosave writes still running (a disk that
// hangs): before deciding whether changes are on the disk, and before the
// end. The write is atomic, so cutting it short keeps the previous file.
inline constexpr guint kWritesTimeoutMs = 10000;

enum class QuitHow {
  Ask,  // the user asked: what would be lost is asked about first
  Now,  // the session ends (a signal): nobody is there to answer
};

class QuitFlow {
 public:
  enum class Step {
    Idle,
    AskingAboutPrint,    // a print on its way to the printer (or one that did not get there)
    CheckingPage,        // the page writes what is pending and says whether it is on the disk
    WaitingForWrite,     // an autosave write still running decides it
    AskingAboutChanges,  // changes not on the disk
    SavingFile,          // the user chose to save them to a file; the page does so
    Closing,             // the page runs its last handlers
    WaitingForWrites,    // the last autosave writes end before the application does
    Done,
  };

  // Installs itself as the host's listener for printing and autosave.
  explicit QuitFlow(Host& host);
  ~QuitFlow();
  QuitFlow(const QuitFlow&) = delete;
  QuitFlow& operator=(const QuitFlow&) = delete;

  void request(QuitHow how);
  // The view's "close" signal: the page agreed to close (or closed itself).
  void page_closed();
  void activity_ended(Activity activity, const HostError* failure);

 private:
  using Answer = std::function<void(gint response)>;
  using PageAnswer = std::function<void(const std::string& state, const std::string& detail)>;
  struct PageQuestion;
  struct Words {
    const char* title;
    std::string primary, secondary;
  };
  // Which question about a print is on screen: one on its way, or why
  // Orvane did not quit after all (the printer did not confirm the job in
  // time, refused it, or the print failed), or a job not confirmed in time
  // that the printer has taken since.
  enum class PrintQuestion { OnItsWay, NotConfirmed, TakenLate, Refused, Failed };

  void go(Step step);
  void cancel();
  void ask_about_print();
  void print_ended(const HostError* failure);
  void print_did_not_get_there(const HostError& failure);
  void printer_answered_late(const HostError* refusal);
  void ask_print_question(PrintQuestion question);
  Words print_words() const;
  void retell_print();
  void quit_without_print();
  void check_page();
  void check_timed_out();
  void page_checked(const std::string& state, const std::string& detail);
  void write_timed_out();
  void decide(bool write_unsure);
  void ask_about_changes(bool write_unsure);
  Words changes_words() const;
  void writes_ended_while_asked(const HostError* failure);
  void recheck_page();
  void recheck_timed_out();
  void save_file();
  void offer_quit_while_saving();
  void file_saved(const std::string& state);
  void close_page();
  void close_timed_out();
  void finish();
  void writes_timed_out();
  void end_application();

  void ask(const Words& words, std::initializer_list<std::pair<const char*, gint>> buttons, Answer answer);
  // The question on screen says `words` from now on, the same buttons under them.
  void retell(const Words& words);
  void close_dialog();
  void ask_page(const char* what, PageAnswer answered);
  void start_timer(guint ms, void (QuitFlow::*expired)());
  void stop_timer();

  static void on_dialog_response(GtkDialog* dialog, gint response, gpointer self);
  static void on_dialog_destroyed(GtkWidget* dialog, gpointer self);
  static void on_page_answered(GObject* view, GAsyncResult* result, gpointer question);
  static gboolean on_timer(gpointer self);
  static gboolean on_retell_print(gpointer self);
  static void on_blank_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_blank_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);

  Host& host_;
  Step step_ = Step::Idle;
  GtkWidget* dialog_ = nullptr;
  Answer answer_;
  guint timer_ = 0;
  void (QuitFlow::*expired_)() = nullptr;
  // The latest question to the page: only its answer counts.
  unsigned question_ = 0;
  // What the page said when asked, kept while a write decides.
  bool page_unsaved_ = false;
  std::string detail_;
  // The question about changes not on the disk: asked because a write had
  // not finished in time; why the newest write that ended failed ("" when
  // it did not, or said nothing the user can act on).
  bool write_unsure_ = false;
  std::string write_failure_;
  // The question about a print, the file the print writes (printing to a
  // file), how far its job had got when last told, and the look at how far
  // it has got since, while the question is open.
  PrintQuestion print_question_ = PrintQuestion::OnItsWay;
  std::string print_file_;
  PrintJobState told_print_state_ = PrintJobState::None;
  guint retell_timer_ = 0;
  bool leaving_page_ = false;  // the blank page is on its way
  // Held by the page's answers on their way: gone with this object.
  std::shared_ptr<QuitFlow*> self_ = std::make_shared<QuitFlow*>(this);
};

// What the menu, the window and the signal handlers call.
void request_quit(Host& host, QuitHow how = QuitHow::Ask);
void on_page_closed(Host& host);

}  // namespace orvane
