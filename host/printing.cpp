#include "printing.h"

#include <fcntl.h>
#include <gtk/gtkunixprint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "config/atomic_file.h"
#include "config/print_runs.h"
#include "config/safe_path.h"
#include "background.h"
#include "file_dialogs.h"
#include "gobject_ptr.h"
#include "page_events.h"
#include "test_hooks.h"

namespace orvane {

// How long the pages may take to be written and the job to reach the
// printer, from the moment the user pressed Print, before the run gives up.
inline constexpr guint kPrintRunTimeoutMs = 180000;

class PrintRun;

// A print job handed to GTK for the printer, followed until the printer has
// taken or refused it, whether or not its run is still there: a run that
// reached its time limit has ended, and its job goes on. GTK reads the pages
// through this object's file descriptor, whose position it shares: how far
// GTK has read is how much of the job has left Orvane. The host holds the
// job (Host::print_jobs) until the printer has answered; the descriptor
// stays open as long as GTK may read it (its callback data holds a
// reference too).
class SentPrintJob : public std::enable_shared_from_this<SentPrintJob> {
 public:
  SentPrintJob(Host& host, std::weak_ptr<PrintRun> run, int fd, gint64 size, bool queued)
      : host_(host), run_(std::move(run)), fd_(fd), size_(size), queued_(queued) {}
  ~SentPrintJob() {
    if (status_handler_) g_signal_handler_disconnect(job_.get(), status_handler_);
    if (fd_ >= 0) close(fd_);
  }
  SentPrintJob(const SentPrintJob&) = delete;
  SentPrintJob& operator=(const SentPrintJob&) = delete;

  // Hands `job`, whose pages are read through fd(), to GTK for the printer.
  // From here the host follows it.
  void send(GObjectPtr<GtkPrintJob> job);
  int fd() const { return fd_; }
  // The whole job is with the printer, or sending failed, or the printer has
  // answered: nothing of it is Orvane's to lose any more.
  bool out_of_orvane() const { return sent_ || answered_; }
  bool answered() const { return answered_; }
  bool stopped() const { return stopped_; }
  // GTK has read the whole file: all of it is out of Orvane, or goes out in
  // the same turn of the main loop.
  bool all_read() const {
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    return at >= 0 && at >= size_;
  }
  // From here on, GTK's reads fail: it ends the request unfinished, and the
  // print server, which was told the length to expect, makes no job of it.
  // The number stays taken (by a descriptor that cannot be read) until GTK
  // lets go, so no file opened meanwhile is read in its place.
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    const int unreadable = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (unreadable < 0 || dup3(unreadable, fd_, O_CLOEXEC) < 0)
      g_warning("the print job still being sent could not be stopped: %s", g_strerror(errno));
    if (unreadable >= 0) close(unreadable);
  }

 private:
  static void on_sent(GtkPrintJob*, gpointer box, const GError* error);
  static void free_box(gpointer box) { std::unique_ptr<std::shared_ptr<SentPrintJob>> taken(static_cast<std::shared_ptr<SentPrintJob>*>(box)); }
  static void on_status(GtkPrintJob* job, gpointer self);
  // The printer took the job (`refusal` null) or did not.
  void answer(const HostError* refusal);

  Host& host_;
  std::weak_ptr<PrintRun> run_;  // while it lasts, it hears the answer
  int fd_;
  gint64 size_;
  // The printer is a print server's (CUPS), which has a queue: a job it
  // takes waits there first. Any other kind finishes a job as it is handed
  // over.
  bool queued_;
  GObjectPtr<GtkPrintJob> job_;
  gulong status_handler_ = 0;
  bool sent_ = false;
  bool answered_ = false;
  bool stopped_ = false;
};

// One print run, from the request to its end. The host holds the only
// strong reference (Host::print_run); everything GTK and WebKit call back
// with holds a weak one, handed over in a box that GLib frees, so a call
// that comes after the run has ended finds nothing to act on.
class PrintRun : public std::enable_shared_from_this<PrintRun> {
 public:
  PrintRun(Host& host, GObjectPtr<WebKitPrintOperation> operation, PrintRequest request, PrintDone done)
      : host_(host), operation_(std::move(operation)), request_(std::move(request)), done_(std::move(done)) {}
  ~PrintRun() { release(); }
  PrintRun(const PrintRun&) = delete;
  PrintRun& operator=(const PrintRun&) = delete;

  void start();
  // The run is over: its page hears `outcome`, everything it holds goes.
  void end(PrintOutcome outcome, const HostError& error = {});
  // The user pressed Print and the printout is not yet printed or handed
  // over to the printer: ending the run now loses it.
  bool printing() const { return printing_; }

 private:
  using Ref = std::weak_ptr<PrintRun>;

  // A weak reference for a callback: GLib owns the box from here and frees
  // it with free_ref (or a one-shot callback takes it back).
  gpointer ref() { return std::make_unique<Ref>(weak_from_this()).release(); }
  static void free_ref(gpointer box) { std::unique_ptr<Ref> taken(static_cast<Ref*>(box)); }
  static void free_ref_closure(gpointer box, GClosure*) { free_ref(box); }
  static std::shared_ptr<PrintRun> from(gpointer box) { return static_cast<Ref*>(box)->lock(); }
  gulong connect(gpointer instance, const char* signal, GCallback callback) {
    return g_signal_connect_data(instance, signal, callback, ref(), free_ref_closure, GConnectFlags(0));
  }

  void show_dialog(GtkPrintSettings* settings, GtkPageSetup* setup);
  void answered(GtkPrintUnixDialog* dialog, gint response);
  bool make_folder();
  bool prepare_printer(GtkPrinter* printer, GtkPrintSettings* settings, GtkPageSetup* setup);
  bool prepare_file(GtkPrintSettings* settings, const std::string& destination);
  void write_pages(const Printable& printable);
  void pages_written();
  void send_to_printer();
  void time_is_up();
  void publish_file();
  void published(bool written, HostError error);
  HostError write_failure(const std::string& message, const std::string& where) const;
  void close_dialog();
  void release();

  static void on_response(GtkDialog* dialog, gint response, gpointer box);
  static void on_dialog_destroyed(GtkWidget* dialog, gpointer box);
  static void on_width_set(GObject* view, GAsyncResult* result, gpointer box);
  static void on_finished(WebKitPrintOperation*, gpointer box);
  static void on_failed(WebKitPrintOperation*, GError* error, gpointer box);
  static gboolean on_timeout(gpointer box);
  static gboolean on_limit_gate(gpointer box);

  Host& host_;
  GObjectPtr<WebKitPrintOperation> operation_;
  PrintRequest request_;
  PrintDone done_;
  GtkWidget* dialog_ = nullptr;  // while the user decides; the window owns it
  gulong dialog_handlers_[2] = {0, 0};
  gulong operation_handlers_[2] = {0, 0};
  guint timeout_ = 0;
  guint limit_gate_ = 0;  // a test build's, from the send (test_hooks.h)
  HostError failure_;  // from WebKit's "failed"; "finished" follows it
  bool failed_ = false;
  bool printing_ = false;
  // The job went to the printer, which has not yet said it took it.
  bool job_sent_ = false;
  // The web view writes the pages to a file of this run's own folder. On a
  // printer, that file then goes to the printer as one job; printing to a
  // file, it then takes the place of the file the user chose, whole, so
  // that nothing is ever written there half, and nothing at all unless the
  // print is done.
  GObjectPtr<GtkPrinter> printer_;
  GObjectPtr<GtkPrintSettings> job_settings_;
  GObjectPtr<GtkPageSetup> job_setup_;
  PrintRunFolder folder_;    // this run's, under print_temp_root()
  std::string file_;         // the written pages, in folder_
  std::string destination_;  // the file the user chose, printing to a file
  std::shared_ptr<WriteCommit> publishing_;  // while the pages take its place

 public:
  // Printing to a file: the file the user chose.
  const std::string& destination() const { return destination_; }
};

namespace {

// Too little room left where the pages were going: what a failed write most
// likely met there.
bool no_room_in(const std::string& folder) {
  if (folder.empty()) return false;
  const GObjectPtr<GFile> file(g_file_new_for_path(folder.c_str()));
  const GObjectPtr<GFileInfo> info(
      g_file_query_filesystem_info(file.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, nullptr));
  if (!info || !g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE)) return false;
  return g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE) < 1024 * 1024;
}

std::string folder_of(const std::string& path) {
  if (path.empty()) return {};
  const GCharPtr folder(g_path_get_dirname(path.c_str()));
  return folder.get();
}

// A printer of the print server (CUPS) has a queue: a job it takes waits
// there first. Any other kind finishes a job as it is handed over.
bool printed_without_a_queue(GtkPrinter* printer) {
  return !printer || std::string_view(G_OBJECT_TYPE_NAME(printer)) != "GtkPrinterCups";
}

std::string message_of(const GError* error, const char* otherwise) {
  return error && error->message && *error->message ? error->message : otherwise;
}

// Whether `uri` names the pages a run wrote in its own folder.
bool written_by_a_run(const char* uri) {
  const GCharPtr path(uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr);
  if (!path) return false;
  const GCharPtr name(g_path_get_basename(path.get()));
  const GCharPtr folder(g_path_get_dirname(path.get()));
  const GCharPtr run(g_path_get_basename(folder.get()));
  return g_str_has_prefix(name.get(), "orvane-print.") &&
         (is_print_run_name(run.get()) || is_fallback_print_run_name(run.get()));
}

void on_recent_files_changed(GtkRecentManager* recent, gpointer) {
  GList* items = gtk_recent_manager_get_items(recent);
  for (GList* at = items; at; at = at->next) {
    auto* item = static_cast<GtkRecentInfo*>(at->data);
    if (written_by_a_run(gtk_recent_info_get_uri(item)))
      gtk_recent_manager_remove_item(recent, gtk_recent_info_get_uri(item), nullptr);
    gtk_recent_info_unref(item);
  }
  g_list_free(items);
}

// GTK's file printer, which writes the pages of every print, puts what it
// wrote among the user's recent files once it has looked at it, after the
// print: a file of a run's folder, gone with the run. Such entries are taken
// off the list as they come. (The file a print to a file ends in goes on it
// instead: publish_file.)
void keep_runs_out_of_recent_files() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  g_signal_connect(gtk_recent_manager_get_default(), "changed", G_CALLBACK(on_recent_files_changed), nullptr);
}

void start_run(Host& host, GObjectPtr<WebKitPrintOperation> operation, PrintRequest request, PrintDone done) {
  if (!host.view) {
    if (done) done(PrintOutcome::Failed, {error_code::kWindowClosed, "Nothing to print"});
    return;
  }
  if (host.print_run) {
    if (done) done(PrintOutcome::Failed, {error_code::kBusy, "A print is still in progress"});
    return;
  }
  host.print_run = std::make_shared<PrintRun>(host, std::move(operation), std::move(request), std::move(done));
  // start() may end the run at once; the host's reference is then gone.
  const std::shared_ptr<PrintRun> run = host.print_run;
  run->start();
}

}  // namespace

void PrintRun::start() {
  GObjectPtr<GtkPrintSettings> settings = settings_from_last_choice(host_.last_print_choice.get());
  Printable printable;
  const GObjectPtr<GtkPageSetup> setup = page_setup_for(settings.get(), request_.layout, printable);
  const std::string test_target = print_to_file_target();
  if (test_target.empty()) {
    show_dialog(settings.get(), setup.get());
    return;
  }
  to_file(settings.get(), test_target, PrintFormat::Pdf);
  if (!prepare_file(settings.get(), test_target)) return;
  webkit_print_operation_set_page_setup(operation_.get(), setup.get());
  webkit_print_operation_set_print_settings(operation_.get(), settings.get());
  write_pages(printable);
}

// The platform's print dialog, modal to the window but not a loop of its
// own: the page keeps running while the user decides, and its print layer
// stays until the run is over.
void PrintRun::show_dialog(GtkPrintSettings* settings, GtkPageSetup* setup) {
  propose_output_file(settings, file_dialog_start_folder(host_), print_file_name(request_.name));
  dialog_ = gtk_print_unix_dialog_new(nullptr, host_.window);
  GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog_);
  gtk_print_unix_dialog_set_settings(print_dialog, settings);
  gtk_print_unix_dialog_set_page_setup(print_dialog, setup);
  gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
  // What the web view does itself when it prints; it writes PDF.
  gtk_print_unix_dialog_set_manual_capabilities(
      print_dialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                                                      GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                                                      GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                                      GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF));
  gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
  // The window going takes the dialog with it, unanswered: the run ends then.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog_), TRUE);
  dialog_handlers_[0] = connect(dialog_, "response", G_CALLBACK(on_response));
  dialog_handlers_[1] = connect(dialog_, "destroy", G_CALLBACK(on_dialog_destroyed));
  gtk_widget_show(dialog_);
}

void PrintRun::on_response(GtkDialog* dialog, gint response, gpointer box) {
  if (const auto run = from(box)) run->answered(GTK_PRINT_UNIX_DIALOG(dialog), response);
}

void PrintRun::on_dialog_destroyed(GtkWidget*, gpointer box) {
  const auto run = from(box);
  if (!run || !run->dialog_) return;
  run->dialog_ = nullptr;  // gone already; nothing to disconnect or destroy
  run->end(PrintOutcome::Failed, {error_code::kWindowClosed, "The window closed before printing"});
}

void PrintRun::answered(GtkPrintUnixDialog* dialog, gint response) {
  if (response != GTK_RESPONSE_OK || !host_.view) {
    close_dialog();
    end(PrintOutcome::Cancelled);
    return;
  }
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_unix_dialog_get_settings(dialog));  // a new object, ours
  // The dialog's page setup: the printout's paper unless the user chose
  // another; the printout's margins in any case.
  const GObjectPtr<GtkPageSetup> setup(gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(dialog)));
  GObjectPtr<GtkPrinter> printer;
  if (GtkPrinter* selected = gtk_print_unix_dialog_get_selected_printer(dialog))
    printer.reset(GTK_PRINTER(g_object_ref(selected)));
  close_dialog();
  host_.last_print_choice = remembered_choice(settings.get());
  const Printable printable = fit_margins(setup.get(), request_.layout);
  if (printer && !gtk_printer_is_virtual(printer.get())) {
    if (!prepare_printer(printer.get(), settings.get(), setup.get())) return;
  } else {
    // Printing to a file, the dialog leaves the format unsaid when it offers
    // only one; the web view then writes pages with nothing on them. PDF is
    // the format it writes.
    if (!gtk_print_settings_get(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT))
      gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    const char* uri = gtk_print_settings_get(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI);
    const GCharPtr path(uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr);
    if (!path) {
      end(PrintOutcome::Failed, {error_code::kFailed, "The file to print to is not on a disk of this computer"});
      return;
    }
    if (!prepare_file(settings.get(), path.get())) return;
  }
  webkit_print_operation_set_page_setup(operation_.get(), setup.get());
  webkit_print_operation_set_print_settings(operation_.get(), settings.get());
  write_pages(printable);
}

// This run's own folder, for the pages it writes.
bool PrintRun::make_folder() {
  keep_runs_out_of_recent_files();
  int failure = 0;
  folder_ = PrintRunFolder::create(print_temp_root(), failure);
  if (!folder_.empty()) return true;
  // Only a full disk is told by its code: the page words the other codes as
  // what the file the user chose met, and this folder is Orvane's own.
  const std::string code = std::string(code_for_errno(failure)) == error_code::kNoSpace ? error_code::kNoSpace : error_code::kFailed;
  end(PrintOutcome::Failed, {code, std::string("No folder for the pages: ") + g_strerror(failure)});
  return false;
}

// Printing to a file: the web view writes the pages in the format the user
// chose to a file of the run's folder, which takes the place of
// `destination` once they are all written.
bool PrintRun::prepare_file(GtkPrintSettings* settings, const std::string& destination) {
  if (!make_folder()) return false;
  const char* chosen = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
  const std::string format = chosen && (std::string_view(chosen) == "ps" || std::string_view(chosen) == "svg") ? chosen : "pdf";
  file_ = folder_.path() + "/orvane-print." + format;
  destination_ = destination;
  const GCharPtr uri(g_filename_to_uri(file_.c_str(), nullptr, nullptr));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  return true;
}

// The web view prints whole pages only into a file; for a printer it hands
// over pages with nothing on them. So it writes a file in what the printer
// takes, and the printer gets that file.
bool PrintRun::prepare_printer(GtkPrinter* printer, GtkPrintSettings* settings, GtkPageSetup* setup) {
  const PrintFormat format = format_for_printer(gtk_printer_accepts_pdf(printer), gtk_printer_accepts_ps(printer));
  if (format == PrintFormat::None) {
    end(PrintOutcome::Failed, {error_code::kPrinterFormat, "The printer takes neither PDF nor PostScript"});
    return false;
  }
  if (!make_folder()) return false;
  file_ = folder_.path() + "/orvane-print." + format_name(format);
  printer_.reset(GTK_PRINTER(g_object_ref(printer)));
  job_setup_.reset(gtk_page_setup_copy(setup));
  job_settings_ = printer_settings(settings);
  to_file(settings, file_, format);
  return true;
}

// Lays the page out for the printable size, then prints. From here the run
// has a time limit: the user is no longer deciding.
void PrintRun::write_pages(const Printable& printable) {
  printing_ = true;
  timeout_ = g_timeout_add_full(G_PRIORITY_DEFAULT, kPrintRunTimeoutMs, on_timeout, ref(), free_ref);
  webkit_web_view_evaluate_javascript(host_.view, print_width_script(printable).c_str(), -1, nullptr, nullptr, nullptr,
                                      on_width_set, ref());
}

void PrintRun::on_width_set(GObject* view, GAsyncResult* result, gpointer box) {
  const std::unique_ptr<Ref> taken(static_cast<Ref*>(box));
  {
    GErrorPtr error;
    const GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, out(error)));
    if (error) g_warning("print width not set: %s", error->message);
  }
  const auto run = taken->lock();
  if (!run) return;
  if (!run->host_.view) {
    run->end(PrintOutcome::Failed, {error_code::kWindowClosed, "The window closed before printing"});
    return;
  }
  run->operation_handlers_[0] = run->connect(run->operation_.get(), "finished", G_CALLBACK(on_finished));
  run->operation_handlers_[1] = run->connect(run->operation_.get(), "failed", G_CALLBACK(on_failed));
  webkit_print_operation_print(run->operation_.get());
}

void PrintRun::on_failed(WebKitPrintOperation*, GError* error, gpointer box) {
  const auto run = from(box);
  if (!run) return;
  const std::string message = message_of(error, "Printing failed");
  g_warning("printing failed: %s", message.c_str());
  run->failed_ = true;
  run->failure_ = run->write_failure(message, run->file_);
}

void PrintRun::on_finished(WebKitPrintOperation*, gpointer box) {
  if (const auto run = from(box)) run->pages_written();
}

void PrintRun::pages_written() {
  if (failed_) {
    end(PrintOutcome::Failed, failure_);
    return;
  }
  if (!printer_) {
    publish_file();
    return;
  }
  // The page's part is done: it lets go of what it printed and shows the
  // stage again while the job goes to the printer.
  emit_to_page(host_, "print", "pages-written");
  send_to_printer();
}

// The pages are written: they take the place of the file the user chose,
// whole, off the main thread (a file at that name stays as it was until
// then, and if this fails). Ending the run calls the write off: from then
// on it never touches the file.
void PrintRun::publish_file() {
  auto commit = std::make_shared<WriteCommit>();
  publishing_ = commit;
  auto written = std::make_shared<bool>(false);
  auto error = std::make_shared<HostError>();
  run_in_background(
      [pages = resolve_path(file_), destination = resolve_path(destination_), commit, written, error] {
        std::string data;
        if (!read_resolved_file(pages, std::numeric_limits<std::size_t>::max(), data, *error)) {
          // Orvane's own pages, not the file the user chose.
          *error = {error_code::kFailed, "The printed pages could not be read: " + error->message};
          return;
        }
        *written = write_file_atomically(destination, data.data(), data.size(), *error, nullptr, commit.get());
      },
      [run = weak_from_this(), commit, written, error] {
        const std::shared_ptr<PrintRun> self = run.lock();
        if (self && self->publishing_ == commit) self->published(*written, *error);
      });
}

void PrintRun::published(bool written, HostError error) {
  publishing_.reset();
  if (!written) {
    g_warning("the printed file could not be written: %s", error.message.c_str());
    if (error.code == error_code::kFailed) error = write_failure(error.message, destination_);
    end(PrintOutcome::Failed, error);
    return;
  }
  const GCharPtr uri(g_filename_to_uri(destination_.c_str(), nullptr, nullptr));
  if (uri) gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
  end(PrintOutcome::Printed);
}

// The pages are in the file: hand it to the printer the user chose.
void PrintRun::send_to_printer() {
  const char* title = host_.window ? gtk_window_get_title(host_.window) : nullptr;
  GObjectPtr<GtkPrintJob> job(
      gtk_print_job_new(title && *title ? title : "Orvane", printer_.get(), job_settings_.get(), job_setup_.get()));
  // GTK reads the pages through a descriptor of the host's own, which tells
  // how far the sending has got.
  const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    const int failure = errno;
    if (fd >= 0) close(fd);
    end(PrintOutcome::Failed,
        write_failure(std::string("The printed pages could not be read: ") + g_strerror(failure), file_));
    return;
  }
  auto sending = std::make_shared<SentPrintJob>(host_, weak_from_this(), fd, static_cast<gint64>(info.st_size),
                                                !printed_without_a_queue(printer_.get()));
  GErrorPtr error;
  if (!gtk_print_job_set_source_fd(job.get(), sending->fd(), out(error))) {
    end(PrintOutcome::Failed, write_failure(message_of(error.get(), "The printed pages could not be read"), file_));
    return;
  }
  job_sent_ = true;
  host_.print_jobs.push_back(sending);
  sending->send(std::move(job));
  if constexpr (kTestBuild) {
    if (!print_limit_gate().empty() && timeout_)
      limit_gate_ = g_timeout_add_full(G_PRIORITY_DEFAULT, 50, on_limit_gate, ref(), free_ref);
  }
}

// The job counts as printed once the printer has taken it: its status says
// so (tracked), not the end of sending, which comes without an error even
// when the print server refused the job.
void SentPrintJob::send(GObjectPtr<GtkPrintJob> job) {
  job_ = std::move(job);
  gtk_print_job_set_track_print_status(job_.get(), TRUE);
  status_handler_ = g_signal_connect(job_.get(), "status-changed", G_CALLBACK(on_status), this);
  gtk_print_job_send(job_.get(), on_sent, new std::shared_ptr<SentPrintJob>(shared_from_this()), free_box);
}

// All of the job has gone to the printer, or sending failed: it is no
// longer Orvane's to lose. Whether the printer takes it, its status says.
void SentPrintJob::on_sent(GtkPrintJob*, gpointer box, const GError* error) {
  const std::shared_ptr<SentPrintJob> self = *static_cast<std::shared_ptr<SentPrintJob>*>(box);
  self->sent_ = true;
  if (self->stopped_ || !error) return;  // stopped: the application is ending
  const HostError failure{error_code::kPrinterRefused, message_of(error, "The printer did not take the job")};
  self->answer(&failure);
}

void SentPrintJob::on_status(GtkPrintJob* job, gpointer data) {
  auto* self = static_cast<SentPrintJob*>(data);
  const HostError refused{error_code::kPrinterRefused, "The printer did not take the job"};
  switch (gtk_print_job_get_status(job)) {
    case GTK_PRINT_STATUS_PENDING:
    case GTK_PRINT_STATUS_PENDING_ISSUE:
    case GTK_PRINT_STATUS_PRINTING:
      // The printer has the job: it is printed, whatever the printer does
      // with it from here.
      self->answer(nullptr);
      break;
    case GTK_PRINT_STATUS_FINISHED:
      // Finished without ever waiting at the printer: a print server that
      // made no job of it (it refused it). Other kinds of printer finish
      // when the job is handed over.
      self->answer(self->queued_ ? &refused : nullptr);
      break;
    case GTK_PRINT_STATUS_FINISHED_ABORTED:
      self->answer(&refused);
      break;
    default:
      break;  // still being sent
  }
}

void SentPrintJob::answer(const HostError* refusal) {
  if (answered_ || stopped_) return;
  answered_ = true;
  // The host's reference goes now; this one keeps the job until it is done.
  const std::shared_ptr<SentPrintJob> self = shared_from_this();
  auto& jobs = host_.print_jobs;
  jobs.erase(std::remove(jobs.begin(), jobs.end(), self), jobs.end());
  if (const std::shared_ptr<PrintRun> run = run_.lock()) {
    if (refusal) run->end(PrintOutcome::Failed, *refusal);
    else run->end(PrintOutcome::Printed);
    return;
  }
  // The run ended before the printer answered (its time limit, which told
  // the page the job may still print): the page and whoever waits for the
  // print hear it now.
  if (refusal) emit_to_page(host_, "print", "job-refused");
  if (host_.activity_ended) host_.activity_ended(Activity::PrintJobAnswered, refusal);
}

gboolean PrintRun::on_timeout(gpointer box) {
  if (const auto run = from(box)) {
    run->timeout_ = 0;
    run->time_is_up();
  }
  return G_SOURCE_REMOVE;
}

// A test build ends the time limit of a job sent to the printer when the test
// says so (test_hooks.h).
gboolean PrintRun::on_limit_gate(gpointer box) {
  const auto run = from(box);
  if (!run) return G_SOURCE_REMOVE;
  if (!g_file_test(print_limit_gate().c_str(), G_FILE_TEST_EXISTS)) return G_SOURCE_CONTINUE;
  run->limit_gate_ = 0;
  run->time_is_up();
  return G_SOURCE_REMOVE;
}

void PrintRun::time_is_up() {
  // A job that went to the printer may print yet; the user must not take
  // it for lost.
  if (job_sent_) end(PrintOutcome::Failed, {error_code::kNotConfirmed, "The printer has not confirmed the job"});
  else end(PrintOutcome::Failed, {error_code::kTimedOut, "The print did not finish in time"});
}

// A failed write of the pages to `where`, told by what it most likely met.
HostError PrintRun::write_failure(const std::string& message, const std::string& where) const {
  if (no_room_in(folder_of(where))) return {error_code::kNoSpace, message};
  return {error_code::kFailed, message};
}

void PrintRun::close_dialog() {
  if (!dialog_) return;
  GtkWidget* dialog = dialog_;
  dialog_ = nullptr;
  for (gulong& handler : dialog_handlers_) {
    if (handler) g_signal_handler_disconnect(dialog, handler);
    handler = 0;
  }
  gtk_widget_destroy(dialog);
}

void PrintRun::end(PrintOutcome outcome, const HostError& error) {
  // The host's reference goes now; this one keeps the run until it is done.
  const std::shared_ptr<PrintRun> self = shared_from_this();
  if (host_.print_run == self) host_.print_run.reset();
  PrintDone done = std::move(done_);
  done_ = nullptr;
  release();
  if (done) done(outcome, error);
  if (host_.activity_ended) host_.activity_ended(Activity::Printing, outcome == PrintOutcome::Printed ? nullptr : &error);
}

// Everything the run holds goes back: the dialog, the handlers and the timer
// (so nothing calls back into it), the page's print width, its files.
void PrintRun::release() {
  close_dialog();
  for (gulong& handler : operation_handlers_) {
    if (handler && operation_) g_signal_handler_disconnect(operation_.get(), handler);
    handler = 0;
  }
  for (guint* timer : {&timeout_, &limit_gate_}) {
    if (*timer) g_source_remove(*timer);
    *timer = 0;
  }
  if (host_.view && operation_) {
    webkit_web_view_evaluate_javascript(host_.view, remove_print_width_script().c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  operation_.reset();
  if (publishing_) publishing_->cancel();
  publishing_.reset();
  printing_ = false;
  folder_.remove();
}

void print_view(Host& host, const PrintRequest& request, PrintDone done) {
  if (!host.view) {
    if (done) done(PrintOutcome::Failed, {error_code::kWindowClosed, "Nothing to print"});
    return;
  }
  start_run(host, GObjectPtr<WebKitPrintOperation>(webkit_print_operation_new(host.view)), request, std::move(done));
}

gboolean on_print_requested(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* host = static_cast<Host*>(data);
  start_run(*host, GObjectPtr<WebKitPrintOperation>(WEBKIT_PRINT_OPERATION(g_object_ref(operation))), PrintRequest{},
            nullptr);
  return TRUE;
}

void end_print_run(Host& host, const HostError& why) {
  if (const std::shared_ptr<PrintRun> run = host.print_run) run->end(PrintOutcome::Failed, why);
}

void cancel_print_run(Host& host) {
  if (const std::shared_ptr<PrintRun> run = host.print_run) run->end(PrintOutcome::Cancelled);
}

std::string print_temp_root() {
  const GCharPtr root(g_build_filename(g_get_user_cache_dir(), "orvane", "print", nullptr));
  return root.get();
}

void remove_abandoned_print_runs() {
  remove_abandoned_print_runs(print_temp_root());
  remove_abandoned_fallback_print_runs();
}

bool print_in_flight(const Host& host) { return host.print_run && host.print_run->printing(); }

std::string print_file_in_flight(const Host& host) {
  if (!print_in_flight(host) || host.print_run->destination().empty()) return {};
  const GCharPtr name(g_path_get_basename(host.print_run->destination().c_str()));
  return name.get();
}

PrintJobState print_job_state(Host& host) {
  auto& jobs = host.print_jobs;
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const auto& job) { return job->answered() || job->stopped(); }),
             jobs.end());
  PrintJobState state = PrintJobState::None;
  for (const auto& job : jobs) {
    if (job->out_of_orvane()) continue;
    if (!job->all_read()) return PrintJobState::Unsent;
    state = PrintJobState::Unconfirmed;
  }
  return state;
}

void stop_unsent_print_jobs(Host& host) {
  for (const auto& job : host.print_jobs) {
    if (!job->out_of_orvane() && !job->all_read()) job->stop();
  }
}

}  // namespace orvane
