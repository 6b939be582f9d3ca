/*
 * Checks how page sizes and margins given as CSS text become millimetres, paper names and an
 * orientation, and how margins are rearranged for landscape paper. The first two tests drive the
 * parsers from tables, pairing accepted spellings with near misses. The last one takes margins
 * already in millimetres and checks sums, so that the printable area keeps its size when the paper
 * is turned.
 */
#include <gtest/gtest.h>

#include "page_size.h"

namespace orvane {
namespace {

TEST(PageSizeRequest, ReadsTheSizeDescriptor) {
  using O = PageOrientation;
  // Lengths come out in millimetres: 792pt is 11in, so 279.4, and 612pt is 8.5in, so 215.9. Being
  // wider than high makes that row Landscape. A single length gives a square, which counts as
  // Portrait, as does a paper name alone.
  const struct {
    const char* size;
    const char* paper;
    double width_mm, height_mm;
    O orientation;
    bool valid;
  } cases[] = {
      {"", "", 0, 0, O::Unset, true},
      {"auto", "", 0, 0, O::Unset, true},
      {"landscape", "", 0, 0, O::Landscape, true},  // the user's paper, turned
      {"portrait", "", 0, 0, O::Portrait, true},
      {"letter portrait", "na_letter", 0, 0, O::Portrait, true},
      {"  Letter   LANDSCAPE ", "na_letter", 0, 0, O::Landscape, true},
      {"landscape A4", "iso_a4", 0, 0, O::Landscape, true},
      {"A4", "iso_a4", 0, 0, O::Portrait, true},
      {"legal", "na_legal", 0, 0, O::Portrait, true},
      {"jis-b5", "jis_b5", 0, 0, O::Portrait, true},
      {"8.5in 11in", "", 215.9, 279.4, O::Portrait, true},
      {"297mm 210mm", "", 297, 210, O::Landscape, true},
      {"10cm", "", 100, 100, O::Portrait, true},
      {"792pt 612pt", "", 279.4, 215.9, O::Landscape, true},
      // Not size values: printed as if no size were given.
      {"letter a4", "", 0, 0, O::Unset, false},
      {"landscape portrait", "", 0, 0, O::Unset, false},
      {"tabloid", "", 0, 0, O::Unset, false},
      {"8.5in 11in landscape", "", 0, 0, O::Unset, false},
      {"1in 2in 3in", "", 0, 0, O::Unset, false},
      {"10em", "", 0, 0, O::Unset, false},
      {"-8in 11in", "", 0, 0, O::Unset, false},
      {"0.1mm 0.1mm", "", 0, 0, O::Unset, false},
      {"1e9in 1in", "", 0, 0, O::Unset, false},
  };
  for (const auto& c : cases) {
    const PageSizeRequest r = page_size_request(c.size);
    EXPECT_EQ(r.valid, c.valid) << c.size;
    // A refused row is checked for its flag only; its other columns are not compared.
    if (!c.valid) continue;
    EXPECT_EQ(r.paper, c.paper) << c.size;
    EXPECT_NEAR(r.width_mm, c.width_mm, 0.01) << c.size;
    EXPECT_NEAR(r.height_mm, c.height_mm, 0.01) << c.size;
    EXPECT_EQ(r.orientation, c.orientation) << c.size;
  }
}

TEST(PageMargin, AbsoluteLengthsOnly) {
  const struct {
    const char* text;
    bool ok;
    double mm;
  } cases[] = {
      {"0", true, 0},       {"0.3in", true, 7.62}, {" 12MM ", true, 12}, {"18pt", true, 6.35},
      {"1cm", true, 10},    {"", false, 0},        {"auto", false, 0},   {"5%", false, 0},
      {"-1in", false, 0},   {"1em", false, 0},     {"100in", false, 0},  {"0.3", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so the "0" row passes only if the parser really writes its
    // result.
    double mm = -1;
    EXPECT_EQ(page_margin_mm(c.text, mm), c.ok) << c.text;
    if (c.ok) EXPECT_NEAR(mm, c.mm, 0.01) << c.text;
  }
}

TEST(PlatformMargins, LandscapeKeepsTheCornerAndThePrintableSize) {
  const PageMargins css{7.62, 8.89, 7.62, 8.89};  // 0.3in 0.35in
  const PageMargins upright = platform_margins(css, PageOrientation::Portrait);
  EXPECT_DOUBLE_EQ(upright.top, css.top);
  EXPECT_DOUBLE_EQ(upright.left, css.left);
  EXPECT_DOUBLE_EQ(upright.right, css.right);
  EXPECT_DOUBLE_EQ(upright.bottom, css.bottom);

  // Left and top stay, so bottom becomes left + right - top and right becomes top + bottom - left.
  // For css that is 17.78 - 7.62 = 10.16 and 15.24 - 8.89 = 6.35.
  for (const PageMargins& m : {css, PageMargins{5, 20, 15, 10}, PageMargins{0, 0, 0, 0}}) {
    const PageMargins gtk = platform_margins(m, PageOrientation::Landscape);
    EXPECT_DOUBLE_EQ(gtk.left, m.left);  // where the page starts
    EXPECT_DOUBLE_EQ(gtk.top, m.top);
    EXPECT_DOUBLE_EQ(gtk.top + gtk.bottom, m.left + m.right);  // printable width on the turned paper
    EXPECT_DOUBLE_EQ(gtk.left + gtk.right, m.top + m.bottom);  // printable height
  }
  // A margin that would have to be negative is none.
  const PageMargins tall = platform_margins(PageMargins{40, 5, 0, 5}, PageOrientation::Landscape);
  // The sum rule would give 5 + 5 - 40 = -30 here, which is cut to zero.
  EXPECT_DOUBLE_EQ(tall.bottom, 0);
}

}  // namespace
}  // namespace orvane
