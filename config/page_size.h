// The paper a printout asks for with its CSS "@page { size: ... }" rule,
// turned into what the platform's page setup needs.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

enum class PageOrientation { Unset, Portrait, Landscape };

struct PageSizeRequest {
  // A platform (PWG) paper name such as "na_letter" or "iso_a4"; empty for
  // the user's default paper, or when width_mm/height_mm give the size.
  std::string paper;
  double width_mm = 0, height_mm = 0;  // a size given in lengths, as written
  PageOrientation orientation = PageOrientation::Unset;
  bool valid = true;  // false: not a size value; print as if none were given
};

// Reads the value of the "size" descriptor: "auto", "landscape", "letter
// portrait", "A4", "8.5in 11in", "210mm 297mm". Named sizes are portrait
// unless a keyword says otherwise; two lengths say their own orientation.
PageSizeRequest page_size_request(std::string_view size);

// A margin of the "@page" rule as an absolute length ("0", "0.3in", "12mm")
// in millimetres; false for anything else (percentages, "auto", negative or
// absurd values), which leaves the platform's default margins in place.
bool page_margin_mm(std::string_view margin, double& mm);

// Margins in millimetres, in the order CSS gives them.
struct PageMargins {
  double top = 0, right = 0, bottom = 0, left = 0;
};

// What the platform's page setup needs so that the printed page has the
// printout's margins. GTK keeps margins on the upright paper: on a landscape
// page its printable width is the paper less the top and bottom margins,
// while WebKit places the page at the left and top margins as given. So the
// four values must be chosen to give both the right corner and the right
// printable size (the margins WebKit lays the page out with); a value that
// would have to be negative is 0.
PageMargins platform_margins(const PageMargins& css, PageOrientation orientation);

}  // namespace orvane
