#include "navigation_rules.h"

#include <cctype>
#include <string>

#include "config/permissions.h"

namespace orvane {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Empty frames: they show nothing but what the page itself writes into them.
// Blob documents are not among them: one built from a file's text would run
// with the application's origin, so no frame may show one.
bool is_inner_document(std::string_view uri) { return uri == "about:blank" || uri == "about:srcdoc"; }

}  // namespace

NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool followed_link) {
  // Scripts in an address run in the page whoever wrote them: never followed.
  if (starts_with_ignoring_case(uri, "javascript:")) return NavigationVerdict::Refuse;
  const bool outside_web = starts_with(uri, "https://") || starts_with(uri, "http://");
  if (new_window) return outside_web && followed_link ? NavigationVerdict::OpenOutside : NavigationVerdict::Refuse;
  if (is_app_page(std::string(uri)) || is_inner_document(uri)) return NavigationVerdict::Allow;
  if (outside_web && followed_link) return NavigationVerdict::OpenOutside;
  return NavigationVerdict::Refuse;
}

}  // namespace orvane
