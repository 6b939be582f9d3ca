// Content types of served assets.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// By signature first (PNG, XML, ...), then by the path's extension. SVG is
// always decided by extension: its bytes may begin like any XML file.
std::string content_type_for(std::string_view path, std::string_view bytes);

}  // namespace orvane
