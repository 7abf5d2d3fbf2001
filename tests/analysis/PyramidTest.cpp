// The min/max pyramid against plain loops over the samples, and the cache that keeps pyramids
// across frames and replays that move in the store.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ReplayWriter.h"
#include "analysis/MinMaxPyramid.h"
#include "analysis/PyramidCache.h"

namespace traxelo {
namespace {

// Sample k sits in block k / 32 at place k % 32, so sample 70 is block 2, entry 6. Steering bytes
// are read as signed: 0xFF is -1 there and 255 in the other channels. There is no bounds check;
// the Plain loops below clamp k before they call.
int Raw(const ReplayData& d, Channel c, long long k) {
  const std::uint8_t b =
      ChannelBlocks(d, c)[static_cast<std::size_t>(k / 32)][static_cast<std::size_t>(k % 32)];
  return c == Channel::Steering ? static_cast<std::int8_t>(b) : b;
}

// Both ends are inclusive and cut to the samples that exist. A run with none left returns a
// default ValueExtent, which the pyramid's answer for an empty run must equal.
ValueExtent PlainExtent(const ReplayData& d, Channel c, long long first, long long last) {
  ValueExtent e;
  const long long n = static_cast<long long>(d.Seconds) * 32;
  for (long long k = std::max(0LL, first); k <= std::min(last, n - 1); ++k) e.add(Raw(d, c, k));
  return e;
}

long long PlainSum(const ReplayData& d, Channel c, long long first, long long last) {
  long long total = 0;
  const long long n = static_cast<long long>(d.Seconds) * 32;
  for (long long k = std::max(0LL, first); k <= std::min(last, n - 1); ++k) total += Raw(d, c, k);
  return total;
}

// The bits are ORed, so a kind counts once however many samples of the run carry it.
unsigned PlainKinds(const ReplayData& d, long long first, long long last) {
  unsigned kinds = 0;
  const long long n = static_cast<long long>(d.Seconds) * 32;
  for (long long k = std::max(0LL, first); k <= std::min(last, n - 1); ++k)
    kinds |= ButtonKindBit(static_cast<std::uint8_t>(Raw(d, Channel::Buttons, k)));
  return kinds;
}

TEST(MinMaxPyramid, ExtentsAndSumsEqualThePlainLoopOverAnyRun) {
  // 37 seconds: neither the samples nor the runs of any level are a power of two.
  const ReplayData d = testing::MakeChannels(37, [](int s, int k, int c) {
    // Unsigned arithmetic wraps, which makes this a repeatable scramble of the sample's index and
    // channel. The shift below folds high bits into the low ones that the remainders pick from.
    std::uint32_t x = static_cast<std::uint32_t>(s * 32 + k) * 2654435761u + c * 97u;
    x ^= x >> 13;
    // Button codes: mostly nothing, now and then one of the six kinds or a sum of them.
    if (c == 3) return std::array{0, 0, 0, 0, 2, 3, 4, 5, 16, 32, 18}[x % 11];
    return static_cast<int>(x % 256);
  });
  const MinMaxPyramid p(d);
  ASSERT_EQ(p.samples(), 37 * 32);
  struct Run {
    long long First;
    long long Last;
  };
  // Runs that fill, straddle or just pass a multiple of eight, then the edges: 37 * 32 = 1184
  // samples make 1183 the last index, {1180, 5000} keeps four samples, and {300, 299} and {-10,
  // -1} keep none.
  std::vector<Run> runs = {{0, 0},     {0, 7},       {0, 8},   {7, 8},       {5, 1000},
                           {8, 15},    {1183, 1183}, {-5, 3},  {1180, 5000}, {0, 1183},
                           {300, 299}, {-10, -1},    {64, 127}};
  std::mt19937 rng(5);
  for (int i = 0; i < 300; ++i) {
    // Starts go up to 1199, so some of these runs lie wholly past the last sample.
    const long long a = static_cast<long long>(rng() % 1200);
    runs.push_back({a, a + static_cast<long long>(rng() % 400)});
  }
  for (const Run& r : runs) {
    SCOPED_TRACE(::testing::Message() << r.First << ".." << r.Last);
    // {-5, 3} gives 3 - 0 + 1 = 4. A run starting at 1190 gives 1183 - 1190 + 1 = -6, which the
    // outer max turns into 0.
    const long long count =
        std::max(0LL, std::min(r.Last, p.samples() - 1) - std::max(r.First, 0LL) + 1);
    for (const Channel c : {Channel::Steering, Channel::Acceleration, Channel::Brakes}) {
      EXPECT_EQ(p.extent(c, r.First, r.Last), PlainExtent(d, c, r.First, r.Last));
      EXPECT_EQ(p.sum(c, r.First, r.Last), PlainSum(d, c, r.First, r.Last));
      // The one-pass summary of a redraw's columns: the same three figures.
      const RunSummary s = p.summary(c, r.First, r.Last);
      EXPECT_EQ(s.Extent, PlainExtent(d, c, r.First, r.Last));
      EXPECT_EQ(s.Sum, PlainSum(d, c, r.First, r.Last));
      EXPECT_EQ(s.Count, count);
    }
    EXPECT_EQ(p.buttonKinds(r.First, r.Last), PlainKinds(d, r.First, r.Last));
  }
}

TEST(MinMaxPyramid, DeltaExtentsAndSumsEqualThePlainLoop) {
  std::vector<std::int32_t> map(1000);
  std::mt19937 rng(9);
  std::int32_t at = 0;
  // The map rises by 0, 1 or 2 per entry, so the delta, entry minus index, moves by at most one
  // each step and takes both directions.
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = at += static_cast<std::int32_t>(rng() % 3);
  const DeltaPyramid p(map);
  for (int i = 0; i < 200; ++i) {
    // Starts run from -5 to 1004, which reaches over both ends of the 1000 entries.
    const long long a = static_cast<long long>(rng() % 1010) - 5;
    const long long b = a + static_cast<long long>(rng() % 300);
    ValueExtent plain;
    long long total = 0;
    long long count = 0;
    for (long long k = std::max(0LL, a); k <= std::min(b, 999LL); ++k) {
      plain.add(map[static_cast<std::size_t>(k)] - static_cast<std::int32_t>(k));
      total += map[static_cast<std::size_t>(k)] - k;
      ++count;
    }
    EXPECT_EQ(p.extent(a, b), plain) << a << ".." << b;
    EXPECT_EQ(p.sum(a, b), total) << a << ".." << b;
    const RunSummary s = p.summary(a, b);
    EXPECT_EQ(s.Extent, plain) << a << ".." << b;
    EXPECT_EQ(s.Sum, total) << a << ".." << b;
    EXPECT_EQ(s.Count, count) << a << ".." << b;
  }
}

// A trace's columns in one call: consecutive runs between bounds, some wholly before or past
// the series, some empty, each the one-run summary.
TEST(MinMaxPyramid, SummariesOfConsecutiveRunsAreEachRunsSummary) {
  const ReplayData d = testing::MakeSyntheticDrive(21, 4);
  const MinMaxPyramid p(d);
  std::vector<std::int32_t> map(700);
  // The integer division makes the delta grow slowly: 0 up to index 29, 1 at index 30, 542 at
  // index 699.
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::int32_t>(i + i * i / 900);
  const DeltaPyramid delta(map);
  std::mt19937 rng(3);
  for (const long long shift : {0LL, 37LL, -300LL}) {
    std::vector<long long> bounds = {-50};
    // A repeated bound makes an empty run. The loop stops at the first bound of 800 or more, past
    // the end of the map for the shifts 0 and 37 too.
    while (bounds.back() < 800)
      bounds.push_back(bounds.back() + (rng() % 5 == 0 ? 0 : static_cast<long long>(rng() % 60)));
    std::vector<RunSummary> out(bounds.size() - 1);
    // Reads out as it stands at the call, so each summaries call must come directly before its
    // check.
    const auto expectEach = [&](const auto& summary) {
      for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        // A bound is the first sample of the next run, hence the - 1. Bounds 40 and 60 with shift
        // 37 mean samples 3 to 22; equal bounds put the last below the first, an empty run.
        const RunSummary s = summary(bounds[i] - shift, bounds[i + 1] - shift - 1);
        EXPECT_TRUE(out[i].Extent == s.Extent && out[i].Sum == s.Sum && out[i].Count == s.Count)
            << "run " << i << ": " << bounds[i] << "…" << bounds[i + 1] << " shifted " << shift;
      }
    };
    for (const Channel c : {Channel::Steering, Channel::Acceleration, Channel::Brakes}) {
      p.summaries(c, bounds, shift, out);
      expectEach([&](long long a, long long b) { return p.summary(c, a, b); });
    }
    delta.summaries(bounds, shift, out);
    expectEach([&](long long a, long long b) { return delta.summary(a, b); });
  }
}

TEST(PyramidCache, KeepsAPyramidWhileFramesUseItAndFollowsItsReplayWhenTheStoreMovesIt) {
  ReplayStore store;
  for (int i = 0; i < 3; ++i) {
    store.AddReplaySlot();
    store.SetEntry(i, testing::MakeSyntheticDrive(40 + 10 * i, 3u + static_cast<unsigned>(i)), {});
  }
  PyramidCache cache;
  // Pairs ids[i] with the replay at store position i, so it only fits while the ids are listed in
  // store order.
  const auto frame = [&](std::vector<long long> ids) {
    cache.beginFrame();
    for (std::size_t i = 0; i < ids.size(); ++i) cache.replay(ids[i], 0, store.Data()[i]);
    cache.endFrame();
  };
  frame({1, 2, 3});
  EXPECT_EQ(cache.builds(), 3);
  // The build count runs on across frames: still 3 means the second frame reused all the pyramids.
  frame({1, 2, 3});
  EXPECT_EQ(cache.builds(), 3);
  const std::size_t threeReplays = cache.bytes();
  // Removing the first moves the others down: their pyramids must read them where they are now.
  store.Remove(0);
  // Written out instead of calling frame, because the reference that replay returns is needed
  // after the frame ends.
  cache.beginFrame();
  const MinMaxPyramid& second = cache.replay(2, 0, store.Data()[0]);
  cache.replay(3, 0, store.Data()[1]);
  cache.endFrame();
  EXPECT_EQ(cache.builds(), 3);
  // Id 1 was not asked for in this frame, so its pyramid is gone once the frame has ended.
  EXPECT_LT(cache.bytes(), threeReplays);
  // Compares addresses, not contents: the kept pyramid has to point at the replay's new place in
  // the store.
  EXPECT_EQ(&second.data(), &store.Data()[0]);
  EXPECT_EQ(second.extent(Channel::Acceleration, 0, 50 * 32),
            PlainExtent(store.Data()[0], Channel::Acceleration, 0, 50 * 32));
}

}  // namespace
}  // namespace traxelo
