#pragma once

// The numbers the program was designed around, each named once. The data layer is the lowest
// that needs some of them, so every layer above finds them here.

namespace traxelo {

// Replays.

/// Samples a second in every channel.
inline constexpr int SamplesPerSecond = 32;
/// One sample's length (1/32 s) in hundred-thousandths of a second: 0.03125, exact in five
/// decimals.
inline constexpr int SampleHundredThousandths = 100'000 / SamplesPerSecond;
/// Every replay starts with this many seconds before the race start.
inline constexpr int LeadInSeconds = 8;
/// The race start's sample: the lead-in lies before it.
inline constexpr int LeadInSamples = LeadInSeconds * SamplesPerSecond;
/// The longest drive a replay may hold, counted from the race start: the lead-in comes on top,
/// so an entry has at most `LeadInSeconds` + `MaxReplaySeconds` seconds. Longer replays are
/// refused, which bounds a load's memory by this figure instead of by the file.
inline constexpr int MaxReplaySeconds = 24 * 60 * 60;
/// How many replays the window (and a rendered picture) compares at once: "8 files max".
inline constexpr int MaxShownReplays = 8;

// The graph.

/// The zoom range of the window's zoom bar and of a rendered picture.
inline constexpr int MinZoom = 1;
inline constexpr int MaxZoom = 20;
/// The graph surface's designed size.
inline constexpr int DefaultSurfaceWidth = 593;
inline constexpr int DefaultSurfaceHeight = 249;
/// The time axis lies this far above the surface's bottom; the labels sit below it.
inline constexpr int BaselineMargin = 20;
/// The traces' height is the surface's less this.
inline constexpr int GraphHeightMargin = 30;
/// A value 0 is drawn this far above the time axis.
inline constexpr int TraceLift = 5;
/// A tick every second; every tenth second from the start a long one.
inline constexpr int ShortTickLength = 3;
inline constexpr int LongTickLength = 9;
inline constexpr int LongTickSeconds = 10;
/// A tick's label sits this far below the traces' height, and only this far right of the last.
inline constexpr int TickLabelTop = 15;
inline constexpr int TickLabelGap = 25;
/// From this zoom on every second gets a dotted line up the graph.
inline constexpr int GridMinZoom = 10;
/// A button glyph's size, and its pitch on the glyph sheet (one pixel apart).
inline constexpr int GlyphSize = 16;
inline constexpr int GlyphPitch = GlyphSize + 1;
/// Glyph rows: one a visible replay, the first this far from the top.
inline constexpr int GlyphRowTop = 10;
inline constexpr int GlyphRowPitch = 20;

}  // namespace traxelo
