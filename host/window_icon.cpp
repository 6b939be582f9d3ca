/*
 * Computes the icon from each pixel's distance to the centre: the ring's coverage blends the
 * colour from dark to gold, the disc's coverage sets the alpha.
 */
#include "window_icon.h"

#include <algorithm>
#include <cmath>

namespace orvane {

std::vector<std::uint8_t> window_icon_rgba() {
  const int n = kWindowIconSize;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(n * n * 4));
  // For 32 pixels this is 15.5, between pixels 15 and 16, which keeps the drawing symmetrical.
  const double centre = (n - 1) / 2.0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double r = std::hypot(x - centre, y - centre);
      // Coverage of the disc and of the ring, softened over one pixel.
      const double disc = std::clamp(n / 2.0 - r, 0.0, 1.0);
      // The ring's radius is 9.6: full gold up to 0.6 from it, half at 1.1, none from 1.6 on.
      const double ring = std::clamp(1.6 - std::abs(r - n * 0.3), 0.0, 1.0);
      std::uint8_t* p = &pixels[static_cast<std::size_t>((y * n + x) * 4)];
      p[0] = static_cast<std::uint8_t>(10 + ring * (212 - 10));
      p[1] = static_cast<std::uint8_t>(12 + ring * (175 - 12));
      p[2] = static_cast<std::uint8_t>(15 + ring * (55 - 15));
      p[3] = static_cast<std::uint8_t>(disc * 255);
    }
  }
  return pixels;
}

}  // namespace orvane
