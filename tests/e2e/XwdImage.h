#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace traxelo::testing {

/// A screenshot read from an xwd file (TrueColor ZPixmap, as xwd writes for Xvfb's 24-bit
/// screen), as 0xRRGGBB pixels.
struct XwdImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;

  std::uint32_t at(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

/// Reads an xwd file; nothing when it is not a TrueColor ZPixmap of 16, 24 or 32 bits per
/// pixel, or is cut short. `error` then says why.
std::optional<XwdImage> ReadXwd(const std::string& path, std::string* error = nullptr);

}  // namespace traxelo::testing
