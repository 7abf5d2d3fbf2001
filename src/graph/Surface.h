#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/ReplayStore.h"

namespace traxelo {

enum class PenStyle { Solid, Dotted };

/// A GDI-style canvas on a surface's back buffer. `lineTo` draws from the current point up to
/// but not including (x, y), which becomes the current point.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void setPenColor(PackedColor color) = 0;
  virtual void setPenStyle(PenStyle style) = 0;
  /// Text and shapes get no background.
  virtual void setBrushClear() = 0;
  virtual void setFontColor(PackedColor color) = 0;
  virtual void moveTo(int x, int y) = 0;
  virtual void lineTo(int x, int y) = 0;
  /// Starts a layer of lines drawn back to front: until endBackToFront, a pixel keeps the first
  /// colour a line gives it, so the layer's lines come topmost first and each pixel is written
  /// once however many lines cover it. False (and nothing changes) on a canvas that cannot.
  virtual bool beginBackToFront() { return false; }
  virtual void endBackToFront() {}
  /// Draws text with its top-left corner at (x, y).
  virtual void textOut(int x, int y, const std::string& text) = 0;
  virtual int textWidth(const std::string& text) = 0;
};

/// A picture cut into equal patterns, numbered row by row from the top left, with gaps between
/// them; pixels of the transparent colour are not drawn.
struct PatternSheet {
  int Width = 0;
  int Height = 0;
  std::vector<PackedColor> Pixels;  ///< Width × Height colour values, row by row
  int PatternWidth = GlyphSize;
  int PatternHeight = GlyphSize;
  int SkipWidth = GlyphPitch - GlyphSize;
  int SkipHeight = GlyphPitch - GlyphSize;
  PackedColor TransparentColor = 0;

  /// Whole patterns only: a partial one at the right or bottom edge does not count.
  int PatternCount() const;
};

/// A pattern of a sheet placed with its top-left corner at (X, Y).
struct PatternPlacement {
  int Pattern;
  int X;
  int Y;
};

/// The graph's drawing surface: a back buffer shown in a control.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// False while the back buffer is not usable; nothing is drawn then.
  virtual bool canDraw() = 0;
  /// The whole back buffer becomes colour 0 (black).
  virtual void fillBlack() = 0;
  virtual Canvas& canvas() = 0;
  /// Ends canvas drawing so that patterns can be drawn.
  virtual void releaseCanvas() = 0;
  /// Draws one pattern with its top-left corner at (x, y), clipped to the back buffer. A pattern
  /// number outside the sheet draws nothing.
  virtual void drawPattern(const PatternSheet& sheet, int pattern, int x, int y) = 0;
  /// Draws the patterns in order, each over the ones before it, as drawPattern one by one does.
  virtual void drawPatterns(const PatternSheet& sheet,
                            std::span<const PatternPlacement> placements) {
    for (const PatternPlacement& p : placements) drawPattern(sheet, p.Pattern, p.X, p.Y);
  }
  /// Shows the back buffer in the control.
  virtual void present() = 0;
};

}  // namespace traxelo
