/*
 * Turns an X window dump into rows of 0xRRGGBB pixels that tests can compare with plain colour
 * numbers. The whole file is read into memory, and its header is checked against the byte count
 * before any pixel is touched. Each pixel is then assembled in the file's byte order and split by
 * the header's colour masks. A rejected file yields no image, plus a reason if the caller passed a
 * string for it.
 */
#include "XwdImage.h"

#include <bit>
#include <fstream>
#include <iterator>

namespace traxelo::testing {

namespace {

constexpr int HeaderFields = 25;
constexpr std::uint32_t ZPixmap = 2;
// Colour table entries are only skipped, never decoded.
constexpr std::size_t ColorEntrySize = 12;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

/// The mask's bits of a pixel, scaled to 0…255.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask would otherwise mean a shift by 32 and a division by zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  // Multiplying first keeps the precision: with mask 0xF800 the maximum is 31, so a field of 16
  // gives 16 * 255 / 31 = 131.
  return ((pixel & mask) >> shift) * 255 / max;
}

std::optional<XwdImage> Fail(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return std::nullopt;
}

}  // namespace

std::optional<XwdImage> ReadXwd(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + path);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  // The 25 fields decoded below need 100 bytes.
  if (bytes.size() < HeaderFields * 4) return Fail(error, "header cut short");
  std::uint32_t h[HeaderFields];
  for (int i = 0; i < HeaderFields; ++i) h[i] = BigEndian32(bytes.data() + 4 * i);
  const std::uint32_t headerSize = h[0], format = h[2], width = h[4], height = h[5];
  const std::uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12];
  const std::uint32_t redMask = h[14], greenMask = h[15], blueMask = h[16], colors = h[19];
  if (format != ZPixmap) return Fail(error, "not a ZPixmap");
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    return Fail(error, "unsupported bits per pixel " + std::to_string(bitsPerPixel));
  if (width == 0 || height == 0 || width > 16384 || height > 16384)
    return Fail(error, "implausible size");
  const std::size_t bytesPerPixel = bitsPerPixel / 8;
  // Lines may be longer than their pixels, as padding, but not shorter.
  if (bytesPerLine < width * bytesPerPixel) return Fail(error, "line shorter than its pixels");
  const std::size_t start = std::size_t{headerSize} + std::size_t{colors} * ColorEntrySize;
  // This bounds every read in the loops below.
  if (bytes.size() < start + std::size_t{bytesPerLine} * height)
    return Fail(error, "pixels cut short");

  XwdImage image;
  image.Width = static_cast<int>(width);
  image.Height = static_cast<int>(height);
  image.Pixels.resize(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* line = bytes.data() + start + std::size_t{y} * bytesPerLine;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = line + x * bytesPerPixel;
      std::uint32_t pixel = 0;
      // byte order 0 is least significant byte first.
      for (std::size_t b = 0; b < bytesPerPixel; ++b) {
        // With four bytes, the first lands in bits 0 to 7 when byteOrder is 0, otherwise in bits
        // 24 to 31.
        const std::size_t shift = byteOrder == 0 ? b : bytesPerPixel - 1 - b;
        pixel |= std::uint32_t{p[b]} << (8 * shift);
      }
      image.Pixels[std::size_t{y} * width + x] =
          Channel(pixel, redMask) << 16 | Channel(pixel, greenMask) << 8 | Channel(pixel, blueMask);
    }
  }
  return image;
}

}  // namespace traxelo::testing
