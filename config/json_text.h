// JSON text for values the host hands to the page's scripts.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// A JSON string literal, quotes included. Also safe inside a script text:
// "<", U+2028 and U+2029 are escaped. Invalid UTF-8 becomes U+FFFD.
std::string json_string(std::string_view text);

}  // namespace orvane
