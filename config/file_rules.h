// Small rules of the file commands, kept apart from GTK so they can be tested.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// A glob for files with this extension in any letter case ("json" ->
// "*.[jJ][sS][oO][nN]"); GTK 3's patterns are case-sensitive. A leading "."
// is ignored; "*" stands for every file.
std::string extension_glob(std::string_view extension);

}  // namespace orvane
