// libFuzzer target for the whole way from a file's bytes to the screen: the chunked reader (fed
// in pieces from memory, through the code that reads files), the length limit, the channel split,
// the store's all-or-nothing load, the statistics, and a redraw on a small raster surface with
// random zoom, scroll and channels, checked against the plain renderer.
//
// Input: 8 bytes of settings, then the sample stream (the file's header is put in front, with
// the stream's first three bytes as its colour). Settings byte 6 can put almost a full day of
// repeat runs ahead of the stream, so that the stream's own runs meet the length limit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "DrawGraphReference.h"
#include "FuzzCheck.h"
#include "MemorySource.h"
#include "RasterSurface.h"
#include "ReferenceDecoder.h"
#include "ReplayWriter.h"
#include "data/ReplayFile.h"
#include "graph/DrawGraph.h"
#include "stats/ReplayStats.h"

namespace {

using namespace traxelo;
using fuzzing::Check;

constexpr std::size_t SettingsBytes = 8;
constexpr std::uint8_t FillerMark = 0xD4;
constexpr int LongestEntry = LeadInSeconds + MaxReplaySeconds;
// Whole blocks from which a replay is too long: (blocks + 2) div 4 would pass the limit.
constexpr std::size_t FirstTooLongBlock = 4 * static_cast<std::size_t>(LongestEntry) + 2;

// Two 16 × 16 patterns with a transparent hole, enough for every glyph number to be tried.
PatternSheet SmallGlyphs() {
  PatternSheet s;
  s.Width = 16;
  s.Height = 33;
  s.Pixels.assign(16 * 33, 0xFFFFFF);
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 16; ++x)
      s.Pixels[static_cast<std::size_t>(y * 16 + x)] = (x + y) % 4 == 0 ? 0 : 0x3050A0u + y;
  return s;
}

std::vector<std::uint8_t> MakeFile(std::span<const std::uint8_t> stream, std::size_t fillerBlocks,
                                   std::uint8_t fillerValue) {
  std::vector<std::uint8_t> file(StreamOffset, 0);
  for (std::size_t k = 0; k < 3 && k < stream.size(); ++k) file[ColorOffset + k] = stream[k];
  file.reserve(StreamOffset + 2 * fillerBlocks + stream.size());
  for (std::size_t b = 0; b < fillerBlocks; ++b) file.insert(file.end(), {0x20, fillerValue});
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

void Redraw(const ReplayStore& store, const std::uint8_t* settings) {
  static const PatternSheet glyphs = SmallGlyphs();
  const int width = 1 + settings[4] % 96;
  const int height = 1 + settings[5] % 80;
  GraphView view;
  view.Zoom = 1 + settings[1] % 20;
  const int scrollRaw = settings[2] | settings[3] << 8;
  view.Scroll = scrollRaw % ((view.Zoom - 1) * width + 1);
  view.Steering = settings[0] & 0x10;
  view.Acceleration = settings[0] & 0x20;
  view.Brakes = settings[0] & 0x40;
  view.Buttons = settings[0] & 0x80;

  RasterSurface fast(width, height);
  GraphLayout fastLayout;
  DrawScratch scratch;
  DrawGraph(store, fast, glyphs, view, GraphExtras{}, fastLayout, scratch);
  Check(fast.presentCount() == 1, "a redraw presents once");
  // The plain renderer's cost follows the replay, so long replays only take the fast one.
  if (store.Data().back().Seconds > 4096) return;
  RasterSurface plain(width, height);
  GraphLayout plainLayout;
  DrawGraphReference(store, plain, glyphs, view, plainLayout);
  Check(fast.pixels() == plain.pixels(), "DrawGraph and DrawGraphReference draw differently");
  Check(fastLayout.GraphWidth == plainLayout.GraphWidth &&
            fastLayout.MaxSeconds == plainLayout.MaxSeconds &&
            fastLayout.VisibleRows == plainLayout.VisibleRows,
        "the two renderers leave different layouts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < SettingsBytes) return 0;
  const std::uint8_t* settings = data;
  const std::span<const std::uint8_t> stream(data + SettingsBytes, size - SettingsBytes);
  // A settings byte 6 of 0xD4 starts the stream up to 7 blocks short of the limit. Such an
  // input costs a day of decoding, so it takes a value that mutations rarely make.
  const std::size_t filler = settings[6] == FillerMark ? FirstTooLongBlock - settings[7] % 8 : 0;
  const std::vector<std::uint8_t> file = MakeFile(stream, filler, settings[7]);

  // Pieces of 1 to 64 bytes, or whole chunks: the reader must not care how its reads are cut.
  std::vector<std::size_t> pieces;
  if (settings[0] & 0x01 && filler == 0) pieces = {std::size_t{1} + settings[7] % 64, 1, 7, 0};
  testing::MemorySource source(file, pieces);
  const auto read = ReadReplay(source, settings[0] & 0x02 ? file.size() : 0);
  Check(source.handed() <= file.size(), "read more than the file");
  // The in-memory decoders are checked on the whole day elsewhere; here the filler's inputs are
  // for the chunked reader and the limit.
  if (filler == 0) {
    const auto whole = DecodeReplayFile(file);
    Check(read.has_value() == whole.has_value(), "chunked and whole reads disagree on failure");
    if (!read) {
      Check(read.error() == whole.error(), "chunked and whole reads report different errors");
      const auto blocks = DecodeReplayStream(file);
      Check(!blocks && blocks.error() == read.error(), "stream decode reports a different error");
    } else {
      Check(read.value().Data == whole.value().Data, "chunked and whole reads give other channels");
      Check(read.value().Color == whole.value().Color,
            "chunked and whole reads give other colours");
    }
  }
  // The plain decoder applies the length limit from its definition, the seconds a replay would
  // last were the stream to end after the run just decoded. The filler is known, so it starts
  // after the filler (a day of it byte by byte would take the fuzzer's time); its error offsets
  // then count from the stream without the filler.
  SampleBlock fillerBlock;
  fillerBlock.fill(settings[7]);
  auto reference = fuzzing::ReferenceDecode(filler == 0 ? file : MakeFile(stream, 0, 0), filler,
                                            filler == 0 ? SampleBlock{} : fillerBlock);
  Check(reference.has_value() == read.has_value(), "reader and plain decoder disagree on failure");
  if (!read) {
    ReplayError expected = reference.error();
    if (filler != 0 && expected.Code == 0 && expected != ReplayTooLong()) {
      const std::size_t at = std::stoul(expected.Message.substr(expected.Message.rfind(' ') + 1));
      expected.Message = "Invalid replay data at byte " + std::to_string(at + 2 * filler);
    }
    Check(read.error() == expected, "reader and plain decoder report different errors");
  } else {
    const ReplayData& d = read.value().Data;
    const BlockList& tail = reference.value();
    Check(d.Seconds >= 0 && d.Seconds <= LongestEntry, "a replay passed the length limit");
    Check(static_cast<std::size_t>(d.Seconds) == (filler + tail.size()) / 4,
          "reader and plain decoder give other lengths");
    const auto block = [&](std::size_t k) -> const SampleBlock& {
      return k < filler ? fillerBlock : tail[k - filler];
    };
    const std::vector<SampleBlock>* channels[4] = {&d.Steering, &d.Acceleration, &d.Brakes,
                                                   &d.Buttons};
    for (std::size_t c = 0; c < 4; ++c) {
      Check(channels[c]->size() == static_cast<std::size_t>(d.Seconds), "channel length");
      for (std::size_t k = 0; k < channels[c]->size(); ++k)
        Check((*channels[c])[k] == block(4 * k + c), "reader and plain decoder give other blocks");
    }
  }

  // A day of samples takes long to store, count and draw; the limit is what such inputs try.
  if (filler != 0) return 0;
  if (read) {
    // Nothing past the terminator (beyond the chunk it lies in) is read: append a tail of
    // garbage and the same bytes come out, from the same number of bytes read.
    std::vector<std::uint8_t> longer = file;
    longer.resize(file.size() + 70000, 0xFF);
    testing::MemorySource tailed(longer);
    testing::MemorySource plain(file);
    const auto a = ReadReplay(tailed);
    const auto b = ReadReplay(plain);
    Check(a && b && a.value().Data == b.value().Data, "bytes after the stream change the replay");
    Check(tailed.handed() <= plain.handed() + 65536, "read on past the chunk of the terminator");
  }

  // The store: a failed load leaves it as it was, a good one appends exactly the replay.
  ReplayStore store;
  const auto first = DecodeReplayFile(testing::MakeReplayFile(std::vector<std::uint8_t>{0x00}));
  store.AddReplaySlot();
  store.SetEntry(0, first.value().Data, {1, 2, 3});
  const ReplayStore before = store;
  testing::MemorySource again(file, pieces);
  const auto loaded = LoadReplay(store, again);
  Check(loaded.has_value() == read.has_value(), "LoadReplay and ReadReplay disagree");
  if (!loaded) {
    Check(store.Count() == before.Count() && store.Data() == before.Data() &&
              store.Colors() == before.Colors() && store.Visible() == before.Visible(),
          "a failed load changed the store");
    return 0;
  }
  Check(loaded.value() == 1 && store.Count() == 2, "a load appends one entry");
  Check(store.Data()[1] == read.value().Data && store.Colors()[1] == read.value().Color,
        "the stored entry differs from what was read");

  const ReplayStatistics stats = ComputeStatistics(store.Data()[1]);
  Check(!stats.FullAcceleration.empty() && !stats.FullThrottleTime.empty() &&
            !stats.BrakingTime.empty(),
        "a statistic is missing");
  if (settings[0] & 0x04) {
    const bool visible[] = {false, true};
    store.SetVisibility(visible);
  }
  Redraw(store, settings);
  return 0;
}
