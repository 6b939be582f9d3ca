/*
 * Reads the size and margin values of a CSS page rule into millimetres and platform paper names,
 * and rearranges margins for GTK's landscape pages. Both readers lower-case their input and hand
 * lengths to read_length, which takes its factor from unit_mm and has separate bounds for papers
 * and margins. The size reader first collects what its tokens say, then checks that lengths stand
 * alone and settles the orientation.
 */
#include "page_size.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace orvane {
namespace {

struct NamedPaper {
  // Written in lower case, because the tokens are lowered before they are compared.
  const char* css;
  const char* pwg;
};

// CSS page-size names and the platform's names for the same papers.
constexpr NamedPaper kPapers[] = {
    {"a5", "iso_a5"},     {"a4", "iso_a4"},     {"a3", "iso_a3"},       {"b5", "iso_b5"},
    {"b4", "iso_b4"},     {"jis-b5", "jis_b5"}, {"jis-b4", "jis_b4"},   {"letter", "na_letter"},
    {"legal", "na_legal"}, {"ledger", "na_ledger"},
};

// Millimetres per unit of the CSS absolute lengths.
double unit_mm(const std::string& unit) {
  if (unit == "mm") return 1.0;
  if (unit == "cm") return 10.0;
  if (unit == "q") return 0.25;
  if (unit == "in") return 25.4;
  if (unit == "pt") return 25.4 / 72.0;
  if (unit == "pc") return 25.4 / 6.0;
  if (unit == "px") return 25.4 / 96.0;
  // An unknown unit; read_length refuses a factor of 0.
  return 0;
}

// A length such as "8.5in"; false for anything else (no "em", no bare
// numbers, nothing negative or absurdly large).
bool read_length(const std::string& token, double& mm, double least = 10, double most = 5000) {
  std::size_t digits = 0;
  while (digits < token.size() && (std::isdigit(static_cast<unsigned char>(token[digits])) || token[digits] == '.')) ++digits;
  if (digits == 0 || digits == token.size()) return false;
  char* end = nullptr;
  const std::string number = token.substr(0, digits);
  const double value = std::strtod(number.c_str(), &end);
  // strtod stops at a second dot, so "1.2.3mm" leaves ".3" unread and is refused.
  if (end != number.c_str() + number.size()) return false;
  const double per_unit = unit_mm(token.substr(digits));
  // Written even when the bounds then fail, so `mm` counts only after a true answer. "8.5in" gives
  // 8.5 * 25.4 = 215.9.
  mm = value * per_unit;
  return per_unit > 0 && mm >= least && mm <= most;
}

}  // namespace

bool page_margin_mm(std::string_view margin, double& mm) {
  std::string text;
  for (const char c : margin) {
    if (!std::isspace(static_cast<unsigned char>(c))) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // A bare zero is taken here because read_length demands a unit.
  if (text == "0") {
    mm = 0;
    return true;
  }
  return read_length(text, mm, 0, 200);
}

PageMargins platform_margins(const PageMargins& css, PageOrientation orientation) {
  if (orientation != PageOrientation::Landscape) return css;
  // CSS margins of top 10, right 20, bottom 30, left 40 keep left 40 and top 10, while bottom
  // becomes 40 + 20 - 10 = 50 and right 10 + 30 - 40 = 0. Top and bottom then sum to 60, the CSS
  // left plus right; left and right sum to 40, the CSS top plus bottom.
  PageMargins gtk;
  gtk.left = css.left;
  gtk.top = css.top;
  // Printable width = paper width - top - bottom; height = paper height - left - right.
  gtk.bottom = std::max(0.0, css.left + css.right - css.top);
  gtk.right = std::max(0.0, css.top + css.bottom - css.left);
  return gtk;
}

PageSizeRequest page_size_request(std::string_view size) {
  PageSizeRequest request;
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : size) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (!token.empty()) tokens.push_back(token);
  // Still valid: the default paper, with no orientation chosen.
  if (tokens.empty() || (tokens.size() == 1 && tokens[0] == "auto")) return request;

  std::vector<double> lengths;
  for (const std::string& t : tokens) {
    double mm = 0;
    if (t == "portrait" || t == "landscape") {
      if (request.orientation != PageOrientation::Unset) return PageSizeRequest{"", 0, 0, PageOrientation::Unset, false};
      request.orientation = t == "portrait" ? PageOrientation::Portrait : PageOrientation::Landscape;
    } else if (read_length(t, mm)) {
      lengths.push_back(mm);
    } else {
      bool named = false;
      for (const NamedPaper& paper : kPapers) {
        // A second name finds `paper` already set and stays unmatched, so "a4 letter" is refused.
        if (t == paper.css && request.paper.empty()) {
          request.paper = paper.pwg;
          named = true;
        }
      }
      if (!named) return PageSizeRequest{"", 0, 0, PageOrientation::Unset, false};
    }
  }
  // Lengths stand alone: one (a square) or two, with no name or keyword.
  if (!lengths.empty()) {
    if (lengths.size() > 2 || !request.paper.empty() || request.orientation != PageOrientation::Unset) {
      return PageSizeRequest{"", 0, 0, PageOrientation::Unset, false};
    }
    request.width_mm = lengths[0];
    request.height_mm = lengths.size() == 2 ? lengths[1] : lengths[0];
    // A square counts as portrait; "11in 8.5in" is landscape, its width and height kept as
    // written.
    request.orientation = request.width_mm > request.height_mm ? PageOrientation::Landscape : PageOrientation::Portrait;
  } else if (!request.paper.empty() && request.orientation == PageOrientation::Unset) {
    // "landscape" on its own does not come here and keeps the default paper.
    request.orientation = PageOrientation::Portrait;
  }
  return request;
}

}  // namespace orvane
