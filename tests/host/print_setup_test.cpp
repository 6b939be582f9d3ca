/*
 * Checks how a page's print request becomes GTK print settings, a page setup and an output file,
 * by calling the helpers directly and reading the resulting settings back. A layout goes through
 * page_setup_for, which returns the setup and also fills in the settings and the printable size;
 * fit_margins redoes the size after a change of paper. Further tests follow a finished choice into
 * the next dialog, split one choice into a file job and a printer job, and turn a page name into a
 * proposed file. Tests share no state, since each builds the settings it needs; the last one also
 * makes and removes its own temporary folders.
 */
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>

#include "print_setup.h"

namespace orvane {
namespace {

// Margins are in millimetres, in the CSS order top, right, bottom, left. They go into the layout
// even when has_margins is false, so a test wanting its own margins must pass true as well.
PrintLayout layout_of(const char* size, bool margins = false, PageMargins mm = {}) {
  PrintLayout layout;
  layout.page = page_size_request(size);
  layout.has_margins = margins;
  layout.margins = mm;
  return layout;
}

// GTK returns null for a key that is not set, and a std::string can't be built from null. The
// marker text lets a missing key be compared like any other value.
std::string setting(GtkPrintSettings* settings, const char* key) {
  const char* value = gtk_print_settings_get(settings, key);
  return value ? value : "(unset)";
}

TEST(PrintSetup, GivesThePrintoutItsPaperOrientationAndMarginsAtFullScale) {
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  Printable printable;
  const auto setup = page_setup_for(settings.get(), layout_of("letter portrait", true, {12.7, 12.7, 12.7, 12.7}), printable);
  EXPECT_STREQ(gtk_paper_size_get_name(gtk_page_setup_get_paper_size(setup.get())), "na_letter");
  EXPECT_EQ(gtk_page_setup_get_orientation(setup.get()), GTK_PAGE_ORIENTATION_PORTRAIT);
  // Letter is 8.5 by 11 in and 12.7 mm is half an inch, so a margin on both sides leaves 7.5 by 10
  // in.
  EXPECT_NEAR(printable.width_mm, 7.5 * 25.4, 0.01);
  EXPECT_NEAR(printable.height_mm, 10 * 25.4, 0.01);
  EXPECT_NEAR(gtk_page_setup_get_left_margin(setup.get(), GTK_UNIT_MM), 12.7, 0.01);
  // GTK counts scale in percent, so 100 is full size.
  EXPECT_EQ(gtk_print_settings_get_scale(settings.get()), 100.0);
  EXPECT_EQ(gtk_print_settings_get_orientation(settings.get()), GTK_PAGE_ORIENTATION_PORTRAIT);
  EXPECT_EQ(setting(settings.get(), GTK_PRINT_SETTINGS_PAPER_FORMAT), "na_letter");
}

TEST(PrintSetup, ALandscapePageKeepsItsMarginsWhereWebKitPlacesThem) {
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  Printable printable;
  // The two side margins add up to 30 and the top and bottom ones to 20, so margins applied to the
  // wrong axis would show: the expected area is 267 by 190 mm.
  const PageMargins css{5, 10, 15, 20};
  const auto setup = page_setup_for(settings.get(), layout_of("A4 landscape", true, css), printable);
  EXPECT_EQ(gtk_page_setup_get_orientation(setup.get()), GTK_PAGE_ORIENTATION_LANDSCAPE);
  EXPECT_NEAR(printable.width_mm, 297 - 20 - 10, 0.01);
  EXPECT_NEAR(printable.height_mm, 210 - 5 - 15, 0.01);
  // GTK's printable size agrees with the one the page is laid out on.
  EXPECT_NEAR(gtk_page_setup_get_page_width(setup.get(), GTK_UNIT_MM), printable.width_mm, 0.01);
  EXPECT_NEAR(gtk_page_setup_get_page_height(setup.get(), GTK_UNIT_MM), printable.height_mm, 0.01);
}

TEST(PrintSetup, AnotherPaperChosenInTheDialogKeepsThePrintoutsMargins) {
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  Printable printable;
  const PrintLayout layout = layout_of("A4", true, {10, 10, 10, 10});
  const auto setup = page_setup_for(settings.get(), layout, printable);
  GtkPaperSize* legal = gtk_paper_size_new("na_legal");
  // This call swaps the 10 mm margins for the paper's defaults, as a new paper in the dialog may.
  // fit_margins must bring them back from the layout: 215.9 - 20 = 195.9 mm wide, 355.6 - 20 =
  // 335.6 mm high.
  gtk_page_setup_set_paper_size_and_default_margins(setup.get(), legal);
  // The setup keeps its own copy of the paper size, so this one can be freed before the setup is
  // used again.
  gtk_paper_size_free(legal);
  const Printable chosen = fit_margins(setup.get(), layout);
  EXPECT_NEAR(chosen.width_mm, 8.5 * 25.4 - 20, 0.01);
  EXPECT_NEAR(chosen.height_mm, 14 * 25.4 - 20, 0.01);
}

TEST(PrintSetup, WithoutMarginsThePapersOwnPrintableAreaIsUsed) {
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  Printable printable;
  const auto setup = page_setup_for(settings.get(), layout_of("A5"), printable);
  EXPECT_NEAR(printable.width_mm, gtk_page_setup_get_page_width(setup.get(), GTK_UNIT_MM), 0.01);
  // A5 is 148 mm wide; a smaller width shows that the paper's default margins were taken off, not
  // zero margins.
  EXPECT_LT(printable.width_mm, 148);
}

TEST(PrintSetup, ThePageIsLaidOutOnThePrintableWidthAndPageHeight) {
  const std::string script = print_width_script({7.5 * 25.4, 10 * 25.4});
  // 7.5 in at 96 px; 10 in at 90 px less one, in hundredths.
  EXPECT_NE(script.find("min-width: 720px; --orvane-print-vh: 8.99px"), std::string::npos) << script;
  EXPECT_NE(remove_print_width_script().find("__orvanePrintWidth"), std::string::npos);
}

TEST(PrintSetup, TheNextDialogOffersThePrinterAndFormatOnly) {
  const GObjectPtr<GtkPrintSettings> chosen(gtk_print_settings_new());
  gtk_print_settings_set_printer(chosen.get(), "Office");
  gtk_print_settings_set(chosen.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(chosen.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, "file:///tmp/last.pdf");
  gtk_print_settings_set_n_copies(chosen.get(), 4);
  const auto kept = remembered_choice(chosen.get());
  const auto next = settings_from_last_choice(kept.get());
  EXPECT_EQ(setting(next.get(), GTK_PRINT_SETTINGS_PRINTER), "Office");
  EXPECT_EQ(setting(next.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT), "pdf");
  EXPECT_EQ(setting(next.get(), GTK_PRINT_SETTINGS_OUTPUT_URI), "(unset)");
  EXPECT_EQ(setting(next.get(), GTK_PRINT_SETTINGS_N_COPIES), "(unset)");
  // Null stands for no earlier choice and still has to give a usable settings object, with no
  // printer set.
  EXPECT_EQ(setting(settings_from_last_choice(nullptr).get(), GTK_PRINT_SETTINGS_PRINTER), "(unset)");
}

TEST(PrintSetup, PagesForAPrinterGoToAFileInAFormatItTakes) {
  // All four combinations of what a printer accepts; PDF wins when both are possible.
  const struct {
    bool pdf, ps;
    PrintFormat format;
  } cases[] = {{true, true, PrintFormat::Pdf},
               {true, false, PrintFormat::Pdf},
               {false, true, PrintFormat::PostScript},
               {false, false, PrintFormat::None}};
  for (const auto& c : cases) EXPECT_EQ(format_for_printer(c.pdf, c.ps), c.format) << c.pdf << c.ps;

  const GObjectPtr<GtkPrintSettings> chosen(gtk_print_settings_new());
  gtk_print_settings_set_printer(chosen.get(), "Office");
  gtk_print_settings_set_n_copies(chosen.get(), 3);
  gtk_print_settings_set_scale(chosen.get(), 50);
  gtk_print_settings_set_number_up(chosen.get(), 2);
  gtk_print_settings_set(chosen.get(), GTK_PRINT_SETTINGS_PAGE_RANGES, "1-2");
  gtk_print_settings_set_print_pages(chosen.get(), GTK_PRINT_PAGES_RANGES);
  // Must come before to_file, which rewrites the same object in place: afterwards chosen names the
  // file printer and one copy, and "Office" with its 3 copies survives only in job.
  const auto job = printer_settings(chosen.get());
  to_file(chosen.get(), "/run/orvane/print/run-1/orvane-print.ps", PrintFormat::PostScript);
  // The file printer, by the name GTK gives it here; one copy, in PostScript.
  EXPECT_EQ(setting(chosen.get(), GTK_PRINT_SETTINGS_PRINTER), file_printer_name());
  EXPECT_EQ(file_printer_name(), "Print to File");
  EXPECT_EQ(setting(chosen.get(), GTK_PRINT_SETTINGS_OUTPUT_URI), "file:///run/orvane/print/run-1/orvane-print.ps");
  EXPECT_EQ(setting(chosen.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT), "ps");
  EXPECT_EQ(gtk_print_settings_get_n_copies(chosen.get()), 1);
  // The printer makes the copies; what the file already holds it is not told again.
  EXPECT_EQ(setting(job.get(), GTK_PRINT_SETTINGS_PRINTER), "Office");
  EXPECT_EQ(gtk_print_settings_get_n_copies(job.get()), 3);
  // Scale, pages per sheet and page range go back to neutral because they are already in the file.
  // Sent again, 50 % would be applied twice and print at 25 %.
  EXPECT_EQ(gtk_print_settings_get_scale(job.get()), 100.0);
  EXPECT_EQ(gtk_print_settings_get_number_up(job.get()), 1);
  EXPECT_EQ(gtk_print_settings_get_print_pages(job.get()), GTK_PRINT_PAGES_ALL);
  EXPECT_EQ(setting(job.get(), GTK_PRINT_SETTINGS_PAGE_RANGES), "(unset)");
}

TEST(PrintSetup, PrintToFileProposesANameFromTheSessionAndTheDocument) {
  // Runs of spaces and separators become one underscore, as in "2: A" to "2_A", and leading dots
  // and slashes go, so a name can't climb out of its folder or be hidden. When nothing is left,
  // "printout" is used. An invalid UTF-8 byte becomes the replacement character; the literals
  // around it are split because the "b" of "byte" would otherwise be read as part of the hex
  // escape.
  const struct {
    std::string page_name, file;
  } cases[] = {
      {"Mahler_2_mic_plot", "Mahler_2_mic_plot.pdf"},
      {"Sinfonie Nr. 2: Auferstehung", "Sinfonie_Nr._2_Auferstehung.pdf"},
      {"Dvořák_8_input_list", "Dvořák_8_input_list.pdf"},
      {"../../etc/passwd", "etc_passwd.pdf"},
      {".hidden", "hidden.pdf"},
      {"a\nb\tc|d*e?f\"g<h>i\\j", "a_b_c_d_e_f_g_h_i_j.pdf"},
      {"", "printout.pdf"},
      {" / ", "printout.pdf"},
      {std::string("bad\xff", 4) + "byte", "bad\xef\xbf\xbd" "byte.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(print_file_name(c.page_name), c.file) << c.page_name;
  // Long names are cut on a whole character.
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "é";
  const std::string cut = print_file_name(long_name);
  // Each "é" takes two bytes, so 200 bytes are cut to 120, which is 60 characters, plus 4 for
  // ".pdf".
  EXPECT_EQ(cut.size(), 120u + 4);
  EXPECT_TRUE(g_utf8_validate(cut.c_str(), -1, nullptr));
}

TEST(PrintSetup, PrintToFileProposesTheNameInTheFolder) {
  GCharPtr base(g_dir_make_tmp("orvane-print-setup-XXXXXX", nullptr));
  ASSERT_TRUE(base);
  const std::string session = std::string(base.get()) + "/concerts";
  g_mkdir(session.c_str(), 0700);

  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  // An earlier target is set first, to show that the proposal replaces it.
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, "file:///tmp/output.pdf");
  propose_output_file(settings.get(), session, print_file_name("Mahler 2 mic plot"));
  EXPECT_EQ(setting(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI), "file://" + session + "/Mahler_2_mic_plot.pdf");
  // rmdir removes only empty folders, so the inner one goes first. Proposing a name only changes
  // the setting and leaves no file behind.
  g_rmdir(session.c_str());
  g_rmdir(base.get());
}

}  // namespace
}  // namespace orvane
