#include "print_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// What the next dialog offers again: the printer and the file format.
constexpr const char* kRememberedKeys[] = {GTK_PRINT_SETTINGS_PRINTER, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT};

GObjectPtr<GtkPrintSettings> copy_keys(GtkPrintSettings* from) {
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  if (from) {
    for (const char* key : kRememberedKeys) {
      const char* value = gtk_print_settings_get(from, key);
      if (value) gtk_print_settings_set(settings.get(), key, value);
    }
  }
  return settings;
}

bool refused_in_names(gunichar c) {
  return c < 0x20 || c == 0x7f || g_unichar_isspace(c) || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                                                                     std::string_view::npos;
}

}  // namespace

Printable fit_margins(GtkPageSetup* setup, const PrintLayout& layout) {
  if (!layout.has_margins) {
    return {gtk_page_setup_get_page_width(setup, GTK_UNIT_MM), gtk_page_setup_get_page_height(setup, GTK_UNIT_MM)};
  }
  const GtkPageOrientation turned = gtk_page_setup_get_orientation(setup);
  const PageOrientation orientation =
      turned == GTK_PAGE_ORIENTATION_LANDSCAPE || turned == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE
          ? PageOrientation::Landscape
          : PageOrientation::Portrait;
  // WebKit lays the page out on the paper less the @page margins and GTK
  // prints it on the paper less the page setup's: they must agree.
  const PageMargins gtk = platform_margins(layout.margins, orientation);
  gtk_page_setup_set_top_margin(setup, gtk.top, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, gtk.right, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, gtk.bottom, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, gtk.left, GTK_UNIT_MM);
  return {gtk_page_setup_get_paper_width(setup, GTK_UNIT_MM) - layout.margins.left - layout.margins.right,
          gtk_page_setup_get_paper_height(setup, GTK_UNIT_MM) - layout.margins.top - layout.margins.bottom};
}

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

std::string print_width_script(const Printable& printable) {
  // The width in whole CSS pixels. The height is the one WebKit places forced
  // page breaks with: the printable height in points taken as pixels and
  // widened by a quarter (90 per inch, 15/16 of the printed page). A page of
  // 100vh any taller ends the print with an empty sheet; a pixel less keeps
  // clear of rounding.
  const double width_px = std::round(printable.width_mm / 25.4 * 96.0);
  const double page_px = std::max(1.0, std::floor(printable.height_mm / 25.4 * 90.0) - 1.0);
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

GObjectPtr<GtkPrintSettings> settings_from_last_choice(GtkPrintSettings* last) { return copy_keys(last); }

GObjectPtr<GtkPrintSettings> remembered_choice(GtkPrintSettings* chosen) { return copy_keys(chosen); }

std::string file_printer_name() {
  // GTK's file printer is named with GTK's own translation of these words.
  return g_dgettext("gtk30", "Print to File");
}

PrintFormat format_for_printer(bool accepts_pdf, bool accepts_ps) {
  if (accepts_pdf) return PrintFormat::Pdf;
  if (accepts_ps) return PrintFormat::PostScript;
  return PrintFormat::None;
}

const char* format_name(PrintFormat format) { return format == PrintFormat::PostScript ? "ps" : "pdf"; }

void to_file(GtkPrintSettings* settings, const std::string& path, PrintFormat format) {
  gtk_print_settings_set_printer(settings, file_printer_name().c_str());
  const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, format_name(format));
  gtk_print_settings_set_n_copies(settings, 1);
}

GObjectPtr<GtkPrintSettings> printer_settings(GtkPrintSettings* chosen) {
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_copy(chosen));
  gtk_print_settings_set_scale(settings.get(), 100.0);
  gtk_print_settings_set_number_up(settings.get(), 1);
  gtk_print_settings_set_page_set(settings.get(), GTK_PAGE_SET_ALL);
  gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_ALL);
  gtk_print_settings_set_reverse(settings.get(), FALSE);
  gtk_print_settings_unset(settings.get(), GTK_PRINT_SETTINGS_PAGE_RANGES);
  gtk_print_settings_unset(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI);
  gtk_print_settings_unset(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
  return settings;
}

std::string print_file_name(std::string_view page_name) {
  constexpr std::size_t kMostBytes = 120;
  const GCharPtr valid(g_utf8_make_valid(page_name.data(), static_cast<gssize>(page_name.size())));
  std::string name;
  for (const char* at = valid.get(); *at; at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    const char* next = g_utf8_next_char(at);
    if (refused_in_names(c)) {
      if (!name.empty() && name.back() != '_') name += '_';
      continue;
    }
    if (name.size() + static_cast<std::size_t>(next - at) > kMostBytes) break;
    name.append(at, next);
  }
  // A leading dot hides the file; underscores at either end say nothing.
  const std::size_t start = name.find_first_not_of("._");
  name = start == std::string::npos ? std::string() : name.substr(start);
  while (!name.empty() && name.back() == '_') name.pop_back();
  return (name.empty() ? std::string("printout") : name) + ".pdf";
}

void propose_output_file(GtkPrintSettings* settings, const std::string& folder, const std::string& file_name) {
  const GCharPtr path(g_build_filename(folder.c_str(), file_name.c_str(), nullptr));
  const GCharPtr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
  if (uri) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
}

}  // namespace orvane
