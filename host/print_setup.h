// What a print is set up with, apart from running it: the paper, orientation
// and margins the printout asks for, the size the page is laid out on, what
// the dialog offers (the printer chosen last, a file named after the
// printout), what the file printer and a real printer are told. GtkPageSetup
// and GtkPrintSettings are plain objects: nothing here needs a display.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "gobject_ptr.h"
#include "page_size.h"

namespace orvane {

// The page's own layout: paper and orientation from its @page rule, and the
// rule's margins when it gives all four as lengths.
struct PrintLayout {
  PageSizeRequest page;
  bool has_margins = false;
  PageMargins margins;
};

// The size, in millimetres, the page is laid out on.
struct Printable {
  double width_mm = 0, height_mm = 0;
};

// The printout's own paper, orientation and margins, at 100 %: a plan drawn
// to scale must reach the paper at that scale, never shrunk to fit another
// paper. Sets paper, orientation and scale in `settings` as well; `printable`
// receives the size the page is laid out on.
GObjectPtr<GtkPageSetup> page_setup_for(GtkPrintSettings* settings, const PrintLayout& layout, Printable& printable);

// Gives `setup` the printout's margins, on whatever paper and orientation it
// holds (the user may have chosen another paper in the dialog), and returns
// the printable size.
Printable fit_margins(GtkPageSetup* setup, const PrintLayout& layout);

// The page script that lays the page out on `printable` while printing, and
// the one that takes that away again.
std::string print_width_script(const Printable& printable);
std::string remove_print_width_script();

// The settings the next dialog starts from: the printer and file format
// chosen last (nullptr: none yet). Copies, ranges and the file's name start
// afresh.
GObjectPtr<GtkPrintSettings> settings_from_last_choice(GtkPrintSettings* last);
// What of the user's choice is kept for the next dialog.
GObjectPtr<GtkPrintSettings> remembered_choice(GtkPrintSettings* chosen);

// The name GTK gives its file printer ("Print to File") in the running
// locale: the printer WebKit writes files with is asked for by that name.
std::string file_printer_name();

enum class PrintFormat { Pdf, PostScript, None };

// What the pages are written as for a printer: PDF when it takes PDF, else
// PostScript when it takes that, else nothing it can print.
PrintFormat format_for_printer(bool accepts_pdf, bool accepts_ps);
const char* format_name(PrintFormat format);  // "pdf", "ps"

// Directs `settings` to the file printer: the pages go to `path` as `format`,
// one copy (a printer makes the copies from the file).
void to_file(GtkPrintSettings* settings, const std::string& path, PrintFormat format);

// What the printer is told about the written file: the user's choices less
// what the file already holds (scale, pages per sheet, which pages, order).
GObjectPtr<GtkPrintSettings> printer_settings(GtkPrintSettings* chosen);

// The file name Print to File proposes for the page's name of the printout
// ("Mahler_2_mic_plot" gives "Mahler_2_mic_plot.pdf"): blanks and characters
// other systems refuse in names become "_", no leading dot, at most about 120
// bytes; "printout.pdf" when nothing is left.
std::string print_file_name(std::string_view page_name);

// Proposes `folder`/`file_name` in the dialog's Print to File.
void propose_output_file(GtkPrintSettings* settings, const std::string& folder, const std::string& file_name);

}  // namespace orvane
