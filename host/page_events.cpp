#include "page_events.h"

#include "json_text.h"

namespace orvane {

void emit_to_page(Host& host, const std::string& event, const std::string& payload) {
  if (!host.view) return;
  // Both values go in as JSON string literals: nothing from them can become
  // script text.
  const std::string script = "window.__ORVANE_HOST__&&window.__ORVANE_HOST__.__dispatch(" + json_string(event) + "," +
                             json_string(payload) + ");";
  webkit_web_view_evaluate_javascript(host.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvane
