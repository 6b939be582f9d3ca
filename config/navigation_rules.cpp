#include "navigation_rules.h"

#include <string>

#include "config/permissions.h"

namespace orvane {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Documents a frame of the page may show without leaving the application:
// empty frames and frames of the page's own blobs (printing builds some).
bool is_inner_document(std::string_view uri) {
  return uri == "about:blank" || uri == "about:srcdoc" || starts_with(uri, "blob:orvane://localhost/");
}

}  // namespace

NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool followed_link) {
  const bool outside_web = starts_with(uri, "https://") || starts_with(uri, "http://");
  if (new_window) return outside_web && followed_link ? NavigationVerdict::OpenOutside : NavigationVerdict::Refuse;
  if (is_app_page(std::string(uri)) || is_inner_document(uri)) return NavigationVerdict::Allow;
  if (outside_web && followed_link) return NavigationVerdict::OpenOutside;
  return NavigationVerdict::Refuse;
}

}  // namespace orvane
