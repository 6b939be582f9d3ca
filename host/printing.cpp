#include "printing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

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

struct PrintJob {
  Host* host;
  GObjectPtr<WebKitPrintOperation> operation;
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

// The printout's own paper, orientation and margins, at 100 %: a plan drawn
// to scale must reach the paper at that scale, never shrunk to fit another
// paper. Gives the printable width and height in millimetres.
void apply_page(WebKitPrintOperation* operation, GtkPrintSettings* settings, const PrintLayout& layout,
                double* width_out = nullptr, double* height_out = nullptr) {
  const PageSizeRequest& page = layout.page;
  const GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
  const GtkPaperSizePtr paper = paper_for(page);
  gtk_page_setup_set_paper_size_and_default_margins(setup.get(), paper.get());
  const GtkPageOrientation orientation =
      page.orientation == PageOrientation::Landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT;
  gtk_page_setup_set_orientation(setup.get(), orientation);
  double width_mm = gtk_page_setup_get_page_width(setup.get(), GTK_UNIT_MM);
  double height_mm = gtk_page_setup_get_page_height(setup.get(), GTK_UNIT_MM);
  if (layout.has_margins) {
    // WebKit lays the page out on the paper less the @page margins and GTK
    // prints it on the paper less the page setup's: they must agree.
    const PageMargins gtk = platform_margins(layout.margins, page.orientation);
    gtk_page_setup_set_top_margin(setup.get(), gtk.top, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup.get(), gtk.right, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup.get(), gtk.bottom, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup.get(), gtk.left, GTK_UNIT_MM);
    width_mm = gtk_page_setup_get_paper_width(setup.get(), GTK_UNIT_MM) - layout.margins.left - layout.margins.right;
    height_mm = gtk_page_setup_get_paper_height(setup.get(), GTK_UNIT_MM) - layout.margins.top - layout.margins.bottom;
  }
  gtk_print_settings_set_paper_size(settings, paper.get());
  gtk_print_settings_set_orientation(settings, orientation);
  gtk_print_settings_set_scale(settings, 100.0);
  webkit_print_operation_set_page_setup(operation, setup.get());
  webkit_print_operation_set_print_settings(operation, settings);
  if (width_out) *width_out = width_mm;
  if (height_out) *height_out = height_mm;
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

// The print run is over (done, failed or cancelled): the page's layout goes
// back to what it was, and the job ends.
void end_job(PrintJob* job) {
  g_signal_handlers_disconnect_by_data(job->operation.get(), job);
  if (job->host->view) {
    webkit_web_view_evaluate_javascript(job->host->view, remove_print_width_script().c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  delete job;
}

void on_print_finished(WebKitPrintOperation*, gpointer data) { end_job(static_cast<PrintJob*>(data)); }

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
  // "finished" follows and ends the job.
  g_warning("printing failed: %s", error ? error->message : "unknown error");
}

// The width is in place: print (or ask the user how to).
void on_print_width_set(GObject* view, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  {
    GErrorPtr error;
    const GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, out(error)));
    if (error) g_warning("print width not set: %s", error->message);
  }
  if (!job->host->view) {  // the window closed meanwhile
    delete job;
    return;
  }
  WebKitPrintOperation* operation = job->operation.get();
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), job);
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), job);
  if (!print_to_file_target().empty()) {
    webkit_print_operation_print(operation);
  } else if (webkit_print_operation_run_dialog(operation, job->host->window) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    end_job(job);  // nothing is printed, so no "finished" comes
  }
}

}  // namespace

void print_view(Host& host, const PrintLayout& layout) {
  if (!host.view) return;
  auto* job = new PrintJob{&host, GObjectPtr<WebKitPrintOperation>(webkit_print_operation_new(host.view))};
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  set_test_file(settings.get());
  double width_mm = 0, height_mm = 0;
  apply_page(job->operation.get(), settings.get(), layout, &width_mm, &height_mm);
  webkit_web_view_evaluate_javascript(host.view, print_width_script(width_mm, height_mm).c_str(), -1, nullptr, nullptr, nullptr,
                                      on_print_width_set, job);
}

gboolean on_print_requested(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  // FALSE lets WebKit show the platform's print dialog itself.
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  if (!set_test_file(settings.get())) return FALSE;
  apply_page(operation, settings.get(), PrintLayout{});
  webkit_print_operation_print(operation);
  return TRUE;
}

}  // namespace orvane
