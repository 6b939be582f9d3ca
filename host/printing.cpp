#include "printing.h"

#include <glib/gstdio.h>
#include <gtk/gtkunixprint.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "gobject_ptr.h"
#include "test_hooks.h"

namespace orvane {
namespace {

using GtkPaperSizePtr = GPtr<GtkPaperSize, gtk_paper_size_free>;

// WebKitGTK lays a printed document out narrower than the paper's printable
// width (its points taken as CSS pixels, widened by a quarter) and then
// stretches the result to that width: a page meant for the paper comes out
// about 7 % too large. A minimum width of exactly the printable width, while
// printing only, makes the laid-out width the paper's and the scale 100 %.
// Its vh also stays the window's while printing, so the page is given a
// printed page's height as --orvane-print-vh (one hundredth of it).
constexpr const char* kPrintWidthStyleId = "__orvanePrintWidth";

std::string print_width_script(double width_mm, double height_mm) {
  // The width in whole CSS pixels. The height is the one WebKit places forced
  // page breaks with: the printable height in points taken as pixels and
  // widened by a quarter (90 per inch, 15/16 of the printed page). A page of
  // 100vh any taller ends the print with an empty sheet; a pixel less keeps
  // clear of rounding.
  const double width_px = std::round(width_mm / 25.4 * 96.0);
  const double page_px = std::max(1.0, std::floor(height_mm / 25.4 * 90.0) - 1.0);
  char width[96];
  std::snprintf(width, sizeof width, "%.0fpx; --orvane-print-vh: %.2fpx", width_px, page_px / 100.0);
  return std::string("(function () {\n"
                     "  let style = document.getElementById('") +
         kPrintWidthStyleId +
         "');\n"
         "  if (!style) { style = document.createElement('style'); style.id = '" +
         kPrintWidthStyleId +
         "'; }\n"
         "  style.textContent = '@media print { html { min-width: " +
         width +
         "; } }';\n"
         "  (document.head || document.documentElement).appendChild(style);\n"
         "})();";
}

std::string remove_print_width_script() {
  return std::string("(function () { const s = document.getElementById('") + kPrintWidthStyleId +
         "'); if (s) s.remove(); })();";
}

// One print run, from the request to the end of printing.
struct PrintJob {
  Host* host;
  GObjectPtr<WebKitPrintOperation> operation;
  PrintLayout layout;
  PrintDone done;
  std::string error;  // from "failed"; "finished" follows it
  // Printing on a printer rather than to a file: the web view writes the
  // pages to this PDF first, which then goes to the printer as one job.
  GObjectPtr<GtkPrinter> printer;
  GObjectPtr<GtkPrintSettings> job_settings;
  GObjectPtr<GtkPageSetup> job_setup;
  GObjectPtr<GtkPrintJob> print_job;
  std::string pdf_path;
};

GtkPaperSizePtr paper_for(const PageSizeRequest& page) {
  if (!page.paper.empty()) {
    GtkPaperSizePtr paper(gtk_paper_size_new(page.paper.c_str()));
    if (paper) return paper;
  }
  if (page.width_mm > 0 && page.height_mm > 0) {
    // Paper is described upright; the orientation turns it.
    return GtkPaperSizePtr(gtk_paper_size_new_custom("orvane-page", "Page", std::min(page.width_mm, page.height_mm),
                                                     std::max(page.width_mm, page.height_mm), GTK_UNIT_MM));
  }
  return GtkPaperSizePtr(gtk_paper_size_new(nullptr));  // the user's default paper
}

struct Printable {
  double width_mm = 0, height_mm = 0;
};

// Gives `setup` the printout's margins, on whatever paper and orientation it
// holds, and returns the printable size the page is laid out on. WebKit lays
// the page out on the paper less the @page margins and GTK prints it on the
// paper less the page setup's: they must agree.
Printable fit_margins(GtkPageSetup* setup, const PrintLayout& layout) {
  if (!layout.has_margins) {
    return {gtk_page_setup_get_page_width(setup, GTK_UNIT_MM), gtk_page_setup_get_page_height(setup, GTK_UNIT_MM)};
  }
  const GtkPageOrientation turned = gtk_page_setup_get_orientation(setup);
  const PageOrientation orientation =
      turned == GTK_PAGE_ORIENTATION_LANDSCAPE || turned == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE
          ? PageOrientation::Landscape
          : PageOrientation::Portrait;
  const PageMargins gtk = platform_margins(layout.margins, orientation);
  gtk_page_setup_set_top_margin(setup, gtk.top, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, gtk.right, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, gtk.bottom, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, gtk.left, GTK_UNIT_MM);
  return {gtk_page_setup_get_paper_width(setup, GTK_UNIT_MM) - layout.margins.left - layout.margins.right,
          gtk_page_setup_get_paper_height(setup, GTK_UNIT_MM) - layout.margins.top - layout.margins.bottom};
}

// The printout's own paper, orientation and margins, at 100 %: a plan drawn
// to scale must reach the paper at that scale, never shrunk to fit another
// paper. `printable` is the size the page is laid out on.
GObjectPtr<GtkPageSetup> page_setup_for(GtkPrintSettings* settings, const PrintLayout& layout, Printable& printable) {
  const PageSizeRequest& page = layout.page;
  GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
  const GtkPaperSizePtr paper = paper_for(page);
  gtk_page_setup_set_paper_size_and_default_margins(setup.get(), paper.get());
  const GtkPageOrientation orientation =
      page.orientation == PageOrientation::Landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT;
  gtk_page_setup_set_orientation(setup.get(), orientation);
  printable = fit_margins(setup.get(), layout);
  gtk_print_settings_set_paper_size(settings, paper.get());
  gtk_print_settings_set_orientation(settings, orientation);
  gtk_print_settings_set_scale(settings, 100.0);
  return setup;
}

bool set_test_file(GtkPrintSettings* settings) {
  const std::string target = print_to_file_target();
  if (target.empty()) return false;
  gtk_print_settings_set_printer(settings, "Print to File");
  const GCharPtr uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  return true;
}

// What the next dialog offers again: the printer and, for printing to a
// file, the file and its format. Copies, ranges and the like start afresh.
constexpr const char* kRememberedKeys[] = {GTK_PRINT_SETTINGS_PRINTER, GTK_PRINT_SETTINGS_OUTPUT_URI,
                                           GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT};

GObjectPtr<GtkPrintSettings> settings_from_last_choice(const Host& host) {
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  if (host.last_print_choice) {
    for (const char* key : kRememberedKeys) {
      const char* value = gtk_print_settings_get(host.last_print_choice.get(), key);
      if (value) gtk_print_settings_set(settings.get(), key, value);
    }
  }
  return settings;
}

void remember_choice(Host& host, GtkPrintSettings* chosen) {
  GObjectPtr<GtkPrintSettings> kept(gtk_print_settings_new());
  for (const char* key : kRememberedKeys) {
    const char* value = gtk_print_settings_get(chosen, key);
    if (value) gtk_print_settings_set(kept.get(), key, value);
  }
  host.last_print_choice = std::move(kept);
}

// The web view's print goes to a PDF file at `path`. It lays out what the
// user chose in the dialog (scale, pages per sheet, which pages, their
// order); copies are left to the printer.
void to_pdf_file(GtkPrintSettings* settings, const std::string& path) {
  gtk_print_settings_set_printer(settings, "Print to File");
  const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set_n_copies(settings, 1);
}

// What the printer is told about the PDF: the user's choices less what the
// PDF already holds.
GObjectPtr<GtkPrintSettings> printer_settings(GtkPrintSettings* chosen) {
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_copy(chosen));
  gtk_print_settings_set_scale(settings.get(), 100.0);
  gtk_print_settings_set_number_up(settings.get(), 1);
  gtk_print_settings_set_page_set(settings.get(), GTK_PAGE_SET_ALL);
  gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_ALL);
  gtk_print_settings_set_reverse(settings.get(), FALSE);
  gtk_print_settings_unset(settings.get(), GTK_PRINT_SETTINGS_PAGE_RANGES);
  return settings;
}

// The print run is over (printed, failed or cancelled): the page's layout
// goes back to what it was, the page hears how it ended, and the next print
// may start.
void end_job(PrintJob* job, PrintOutcome outcome) {
  g_signal_handlers_disconnect_by_data(job->operation.get(), job);
  Host& host = *job->host;
  if (host.view) {
    webkit_web_view_evaluate_javascript(host.view, remove_print_width_script().c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  host.printing = false;
  if (!job->pdf_path.empty()) g_remove(job->pdf_path.c_str());
  if (!job->error.empty()) outcome = PrintOutcome::Failed;
  const PrintDone done = std::move(job->done);
  const std::string error = job->error;
  delete job;
  if (done) done(outcome, error);
}

void on_job_sent(GtkPrintJob*, gpointer data, const GError* error) {
  auto* job = static_cast<PrintJob*>(data);
  if (error) job->error = error->message && *error->message ? error->message : "The printer did not take the job";
  end_job(job, PrintOutcome::Printed);
}

// The pages are in the PDF: hand it to the printer the user chose.
void send_to_printer(PrintJob* job) {
  const char* title = job->host->window ? gtk_window_get_title(job->host->window) : nullptr;
  job->print_job.reset(gtk_print_job_new(title && *title ? title : "Orvane", job->printer.get(), job->job_settings.get(),
                                         job->job_setup.get()));
  GErrorPtr error;
  if (!gtk_print_job_set_source_file(job->print_job.get(), job->pdf_path.c_str(), out(error))) {
    job->error = error && error->message ? error->message : "The printed pages could not be read";
    end_job(job, PrintOutcome::Failed);
    return;
  }
  gtk_print_job_send(job->print_job.get(), on_job_sent, job, nullptr);
}

void on_print_finished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  if (job->printer && job->error.empty()) {
    g_signal_handlers_disconnect_by_data(operation, job);
    send_to_printer(job);
    return;
  }
  end_job(job, PrintOutcome::Printed);
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  // "finished" follows and ends the job.
  auto* job = static_cast<PrintJob*>(data);
  job->error = error && error->message && *error->message ? error->message : "Printing failed";
  g_warning("printing failed: %s", job->error.c_str());
}

// The width is in place: print.
void on_print_width_set(GObject* view, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  {
    GErrorPtr error;
    const GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, out(error)));
    if (error) g_warning("print width not set: %s", error->message);
  }
  if (!job->host->view) {  // the window closed meanwhile
    job->error = "The window closed before printing";
    end_job(job, PrintOutcome::Failed);
    return;
  }
  WebKitPrintOperation* operation = job->operation.get();
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), job);
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), job);
  webkit_print_operation_print(operation);
}

// Lays the page out for the printable size, then prints.
void print_with(PrintJob* job, const Printable& printable) {
  webkit_web_view_evaluate_javascript(job->host->view, print_width_script(printable.width_mm, printable.height_mm).c_str(),
                                      -1, nullptr, nullptr, nullptr, on_print_width_set, job);
}

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  if (response != GTK_RESPONSE_OK || !job->host->view) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
    end_job(job, PrintOutcome::Cancelled);
    return;
  }
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_unix_dialog_get_settings(print_dialog));
  // The dialog's page setup: the printout's paper unless the user chose
  // another; the printout's margins in any case.
  const GObjectPtr<GtkPageSetup> setup(gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(print_dialog)));
  GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print_dialog);
  remember_choice(*job->host, settings.get());
  const Printable printable = fit_margins(setup.get(), job->layout);
  if (printer && !gtk_printer_is_virtual(printer)) {
    // The web view prints whole pages only into a PDF file; for a printer it
    // hands over pages with nothing on them. So it writes the PDF, and the
    // printer gets that file.
    GErrorPtr error;
    gchar* path = nullptr;
    const int fd = g_file_open_tmp("orvane-print-XXXXXX.pdf", &path, out(error));
    if (fd < 0) {
      gtk_widget_destroy(GTK_WIDGET(dialog));
      job->error = error && error->message ? error->message : "No room to prepare the pages";
      end_job(job, PrintOutcome::Failed);
      return;
    }
    close(fd);
    job->pdf_path = GCharPtr(path).get();
    job->printer.reset(GTK_PRINTER(g_object_ref(printer)));
    job->job_setup.reset(gtk_page_setup_copy(setup.get()));
    job->job_settings = printer_settings(settings.get());
    to_pdf_file(settings.get(), job->pdf_path);
  } else if (!gtk_print_settings_get(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT)) {
    // Printing to a file, the dialog leaves the format unsaid when it offers
    // only one; the web view then writes pages with nothing on them. PDF is
    // the format it writes.
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  webkit_print_operation_set_page_setup(job->operation.get(), setup.get());
  webkit_print_operation_set_print_settings(job->operation.get(), settings.get());
  print_with(job, printable);
}

void start_job(Host& host, GObjectPtr<WebKitPrintOperation> operation, const PrintLayout& layout, PrintDone done) {
  if (!host.view) {
    if (done) done(PrintOutcome::Failed, "Nothing to print");
    return;
  }
  if (host.printing) {
    if (done) done(PrintOutcome::Failed, "A print is already open");
    return;
  }
  host.printing = true;
  auto* job = new PrintJob{};
  job->host = &host;
  job->operation = std::move(operation);
  job->layout = layout;
  job->done = std::move(done);
  const GObjectPtr<GtkPrintSettings> settings = settings_from_last_choice(host);
  const bool to_test_file = set_test_file(settings.get());
  Printable printable;
  const GObjectPtr<GtkPageSetup> setup = page_setup_for(settings.get(), layout, printable);

  if (to_test_file) {
    webkit_print_operation_set_page_setup(job->operation.get(), setup.get());
    webkit_print_operation_set_print_settings(job->operation.get(), settings.get());
    print_with(job, printable);
    return;
  }

  // The platform's print dialog, modal to the window but not a loop of its
  // own: the page keeps running while the user decides, and its print layer
  // stays until the run is over.
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, host.window);
  GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_settings(print_dialog, settings.get());
  gtk_print_unix_dialog_set_page_setup(print_dialog, setup.get());
  gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
  // What the web view does itself when it prints; it writes PDF.
  gtk_print_unix_dialog_set_manual_capabilities(
      print_dialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                                                      GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                                                      GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                                      GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), job);
  gtk_widget_show(dialog);
}

}  // namespace

void print_view(Host& host, const PrintLayout& layout, PrintDone done) {
  if (!host.view) {
    if (done) done(PrintOutcome::Failed, "Nothing to print");
    return;
  }
  start_job(host, GObjectPtr<WebKitPrintOperation>(webkit_print_operation_new(host.view)), layout, std::move(done));
}

gboolean on_print_requested(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* host = static_cast<Host*>(data);
  start_job(*host, GObjectPtr<WebKitPrintOperation>(WEBKIT_PRINT_OPERATION(g_object_ref(operation))), PrintLayout{}, nullptr);
  return TRUE;
}

}  // namespace orvane
