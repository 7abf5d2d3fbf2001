// libFuzzer target for the comparison of two runs: the alignment of a random run to a random
// reference (or to itself), the run warped through it, and a redraw with offsets, the warped run
// and its delta trace, checked against the plain renderer.
//
// Input: 12 bytes of settings, then the bytes of both replays. Each byte is one sample of one
// channel, held for 1 … 16 samples, so that the runs have the flat stretches, stands and slow
// arcs the alignment looks for as well as noise.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "DrawGraphReference.h"
#include "FuzzCheck.h"
#include "RasterSurface.h"
#include "align/Align.h"
#include "graph/DrawGraph.h"
#include "graph/GraphGeometry.h"
#include "graph/Warp.h"

namespace {

using namespace traxelo;
using fuzzing::Check;

constexpr std::size_t SettingsBytes = 12;
constexpr int LeadInSamples = LeadInSeconds * SamplesPerSecond;
// Long enough for a race part that the warp's coarsest level still holds a few cells of.
constexpr int LongestSeconds = 48;

PatternSheet SmallGlyphs() {
  PatternSheet s;
  s.Width = 16;
  s.Height = 33;
  s.Pixels.assign(16 * 33, 0xFFFFFF);
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 16; ++x)
      s.Pixels[static_cast<std::size_t>(y * 16 + x)] = (x + y) % 3 == 0 ? 0 : 0x50A030u + y;
  return s;
}

// A replay from bytes: sample k of channel c is byte 4 × (k / hold) + c, cycling.
ReplayData MakeRun(std::span<const std::uint8_t> bytes, int hold, int seconds) {
  ReplayData d;
  if (bytes.empty()) return d;
  d.Seconds = seconds;
  for (const Channel c :
       {Channel::Steering, Channel::Acceleration, Channel::Brakes, Channel::Buttons}) {
    std::vector<SampleBlock>& blocks = ChannelBlocks(d, c);
    blocks.assign(static_cast<std::size_t>(seconds), SampleBlock{});
    for (int k = 0; k < seconds * SamplesPerSecond; ++k) {
      const std::size_t at =
          (4 * static_cast<std::size_t>(k / hold) + static_cast<std::size_t>(c)) % bytes.size();
      std::uint8_t v = bytes[at];
      if (c == Channel::Buttons) v &= 0x3F;
      blocks[k / SamplesPerSecond][k % SamplesPerSecond] = v;
    }
  }
  return d;
}

int SamplesOf(const ReplayData& d) { return d.Seconds * SamplesPerSecond; }

void CheckAlignment(const align::Alignment& a, const ReplayData& reference, const ReplayData& run,
                    bool identical) {
  const int nR = SamplesOf(reference);
  const int nS = SamplesOf(run);
  Check(a.ReferenceSamples == static_cast<std::size_t>(nR), "reference samples");
  Check(a.Match >= 0 && a.Match <= 1, "match outside 0 … 1");
  Check(a.Confident == (a.Match >= align::ConfidentMatch), "confident without the match");
  Check(a.DeltaSamples <= a.ReferenceSamples, "a delta past the reference");
  if (nR == 0 || nS == 0) {
    Check(a.Correspondence.empty(), "a correspondence without samples");
    Check(a.DeltaSamples == 0, "a delta without samples");
    return;
  }
  const std::vector<std::int32_t>& j = a.Correspondence;
  Check(j.size() == static_cast<std::size_t>(nR), "one entry per reference sample");
  for (int i = 0; i < nR; ++i) {
    Check(j[i] >= 0 && j[i] < nS, "outside the run");
    Check(i == 0 || j[i] >= j[i - 1], "goes backwards");
    if (i < LeadInSamples) Check(j[i] == std::min(i, nS - 1), "the lead-in moved");
    if (identical) Check(j[i] == i, "identical runs give another sample");
  }
  Check(a.DeltaSamples >= 1, "no delta at all");
  Check(a.DeltaSamples == a.ReferenceSamples || j[a.DeltaSamples - 1] == nS - 1,
        "the run ends before its last sample");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < SettingsBytes) return 0;
  const std::uint8_t* settings = data;
  const std::span<const std::uint8_t> bytes(data + SettingsBytes, size - SettingsBytes);
  const std::size_t half = bytes.size() * (1 + settings[6] % 7) / 8;
  const int holdR = 1 + settings[7] % 16;
  const int holdS = 1 + (settings[7] >> 4);
  const ReplayData reference =
      MakeRun(bytes.first(half), holdR, std::min<int>(LongestSeconds, settings[8] % 64));
  const bool identical = settings[6] & 0x80;
  const ReplayData run = identical ? reference
                                   : MakeRun(bytes.subspan(half), holdS,
                                             std::min<int>(LongestSeconds, settings[9] % 64));

  const align::Alignment a = align::Align(reference, run);
  CheckAlignment(a, reference, run, identical && SamplesOf(reference) > 0);
  Check(align::AlignReplays(reference, run) == a.Correspondence, "two answers for one pair");

  // The warped run holds, at every reference sample it reached, the run's sample at the mapped
  // place.
  const WarpedReplay warped = WarpReplay(run, a.Correspondence);
  Check(warped.DeltaSamples == a.DeltaSamples, "the warp and the alignment end the delta apart");
  const WarpedReplay judged = WarpReplay(run, align::JudgedCorrespondence(reference, run));
  Check(judged.Map == warped.Map && judged.Confident == a.Confident && judged.Match == a.Match,
        "the warp from the alignment lost its match");
  // Up to where the run ended, and no further than the second that holds it.
  Check(static_cast<std::size_t>(warped.Data.Seconds) ==
            (a.DeltaSamples + SamplesPerSecond - 1) / SamplesPerSecond,
        "the warped run goes on past its end");
  for (int i = 0; i < static_cast<int>(a.DeltaSamples); ++i) {
    const int m = a.Correspondence[i];
    Check(warped.Data.Steering[i / SamplesPerSecond][i % SamplesPerSecond] ==
              run.Steering[m / SamplesPerSecond][m % SamplesPerSecond],
          "the warp took another sample");
  }

  // The redraw with the reference shifted, the run warped onto it (or shifted by its own
  // offset) and the delta trace up to where the run ends, fast against plain.
  if (SamplesOf(reference) == 0 || SamplesOf(run) == 0) return 0;
  ReplayStore store;
  for (const ReplayData* d : {&reference, &run}) {
    store.AddReplaySlot();
    store.SetEntry(store.Count() - 1, *d, {settings[10], 90, 200});
  }
  const long long referenceOffset = static_cast<std::int8_t>(settings[11]) * 3LL;
  GraphExtras extras;
  extras.Sources.push_back({nullptr, referenceOffset});
  if (settings[0] & 0x01) {
    extras.Sources.push_back({nullptr, static_cast<std::int8_t>(settings[10]) * 5LL});
  } else {
    extras.Sources.push_back({&warped.Data, referenceOffset});
    if (settings[0] & 0x02) {
      extras.Deltas.push_back({0x00C0FF, referenceOffset, warped.deltaMap()});
    }
  }
  static const PatternSheet glyphs = SmallGlyphs();
  GraphView view;
  view.Zoom = MinZoom + settings[1] % (MaxZoom - MinZoom + 1);
  const int width = 1 + settings[4] % 96;
  const int height = 1 + settings[5] % 80;
  view.Scroll = (settings[2] | settings[3] << 8) % ((view.Zoom - 1) * width + 1);
  view.Steering = settings[0] & 0x10;
  view.Acceleration = settings[0] & 0x20;
  view.Brakes = settings[0] & 0x40;
  view.Buttons = settings[0] & 0x80;
  RasterSurface fast(width, height), plain(width, height);
  GraphLayout fastLayout, plainLayout;
  DrawScratch scratch;
  DrawGraph(store, fast, glyphs, view, extras, fastLayout, scratch);
  DrawGraphReference(store, plain, glyphs, view, extras, plainLayout);
  Check(fast.pixels() == plain.pixels(), "DrawGraph and DrawGraphReference draw differently");
  Check(fastLayout.MaxSeconds == plainLayout.MaxSeconds, "the renderers leave other layouts");
  return 0;
}
