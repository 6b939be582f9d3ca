#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

inline constexpr int kWindowIconSize = 32;

// The default window icon, drawn at start: a gold ring on the page's dark
// background. kWindowIconSize^2 RGBA pixels, rows top to bottom.
std::vector<std::uint8_t> window_icon_rgba();

}  // namespace orvane
