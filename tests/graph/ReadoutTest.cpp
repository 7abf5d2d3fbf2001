// The readout's values against the replay's bytes at exact columns, and the marker figures
// against the whole-replay statistics.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "data/TimeText.h"
#include "graph/Readout.h"
#include "graph/ViewSession.h"
#include "stats/ReplayStats.h"

namespace traxelo {
namespace {

// Every sample tells where it lies: steering and throttle from the sample number, brake and
// button from the second.
int ValueOf(int second, int k, int channel) {
  const int n = second * 32 + k;
  switch (channel) {
    case 0:
      return (n * 5) % 256;  // read back as signed
    case 1:
      return (n * 3 + 1) % 256;
    case 2:
      return second % 2 == 0 ? 0 : 200 + k;
    default:
      return k == 2 ? 32 : k == 3 ? 18 : 0;  // 32 draws the whistle, 18 draws nothing
  }
}

ReplayStore Store(std::vector<int> seconds) {
  ReplayStore s;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    s.AddReplaySlot();
    s.SetEntry(static_cast<int>(i), testing::MakeChannels(seconds[i], ValueOf),
               {static_cast<std::uint8_t>(10 + i), 20, 30});
  }
  return s;
}

TEST(Readout, ValuesAreTheReplaysBytesAtExactColumns) {
  // 68 s at zoom 1 on the designed surface: column 70 is sample 258 (second 8, sample 2),
  // column 0 is sample 1 of the lead-in (x(2) ≈ 0.545 is the first to round past 0).
  ReplayStore store = Store({68});
  ViewSession session(store);
  struct Case {
    int X;
    long long Sample;
    const char* Time;
  };
  const Case cases[] = {{70, 258, "0.06"}, {0, 1, "-7.97"}, {71, 262, "0.19"}};
  std::vector<ReadoutRow> rows;
  for (const Case& c : cases) {
    session.readout(c.X, rows);
    ASSERT_EQ(rows.size(), 1u);
    const ReadoutRow& r = rows[0];
    const int second = static_cast<int>(c.Sample / 32);
    const int k = static_cast<int>(c.Sample % 32);
    EXPECT_EQ(r.Sample, c.Sample) << "column " << c.X;
    EXPECT_TRUE(r.InReplay);
    EXPECT_EQ(r.Time, c.Time);
    EXPECT_EQ(r.Steering, static_cast<std::int8_t>(ValueOf(second, k, 0)));
    EXPECT_EQ(r.Throttle, ValueOf(second, k, 1));
    EXPECT_EQ(r.Brake, ValueOf(second, k, 2));
    EXPECT_EQ(r.Button, ValueOf(second, k, 3));
    EXPECT_EQ(r.Color, 10u + 256u * 20u + 65536u * 30u);
  }
  // Sample 258 of ValueOf: steering 258 × 5 mod 256 = 10, throttle 775 mod 256 = 7.
  session.readout(70, rows);
  EXPECT_EQ(rows[0].Steering, 10);
  EXPECT_EQ(rows[0].Throttle, 7);
  EXPECT_EQ(rows[0].Brake, 0);  // an even second
}

TEST(Readout, RowsFollowVisibilityOffsetAndEnd) {
  ReplayStore store = Store({68, 10, 40});
  const bool visible[] = {true, false, true};
  store.SetVisibility(visible);
  ViewSession session(store);
  session.setOffset(2, 32);
  std::vector<ReadoutRow> rows;
  const auto readoutAt = [&](long long k) {
    ReadoutThrough(session.store(), session.mappings(), k, rows);
  };
  readoutAt(290);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Replay, 0);
  EXPECT_EQ(rows[1].Replay, 2);
  EXPECT_EQ(rows[1].Sample, 258);
  EXPECT_EQ(rows[1].Time, "0.06");
  EXPECT_EQ(rows[1].Throttle, ValueOf(8, 2, 1));
  // Button codes: 32 has a glyph (the whistle), a sum like 18 has none.
  readoutAt(290);  // sample 290 = second 9, k 2 → code 32
  EXPECT_EQ(rows[0].Button, 32);
  EXPECT_EQ(rows[0].Glyph, 4);
  readoutAt(291);
  EXPECT_EQ(rows[0].Button, 18);
  EXPECT_EQ(rows[0].Glyph, -1);
  // Past the end of replay 2 (40 s, shifted by one second), and before its start.
  readoutAt(40 * 32 + 32);
  EXPECT_TRUE(rows[0].InReplay);
  EXPECT_FALSE(rows[1].InReplay);
  readoutAt(31);
  EXPECT_FALSE(rows[1].InReplay);
  EXPECT_EQ(rows[1].Time, "-8.03");
}

// 20 s at throttle 100, full throttle (255) on 48 samples of second 9, braking on 10 samples
// of second 7 (inside the Infobox's braking window) and 5 of second 16 (past it).
ReplayData MarkedReplay() {
  return testing::MakeChannels(20, [](int s, int k, int c) {
    if (c == 1) return (s == 9 || (s == 10 && k < 16)) ? 255 : 100;
    if (c == 2) return (s == 7 && k < 10) || (s == 16 && k < 5) ? 90 : 0;
    return 0;
  });
}

// The summary a session shows with its markers at axis samples a and b.
MarkerSummary SummaryBetween(const ReplayStore& store, long long a, long long b) {
  ViewSession session(store);
  session.setMarkerA(a);
  session.setMarkerB(b);
  return session.markerSummary().value();
}

TEST(MarkerSummary, OverTheInfoboxWindowsGivesTheInfoboxFigures) {
  ReplayStore store;
  store.AddReplaySlot();
  store.SetEntry(0, MarkedReplay(), {});
  const ReplayStatistics whole = ComputeStatistics(store.Data()[0]);
  ASSERT_EQ(whole.FullThrottleTime, "2 seconds");  // 48 samples = 1.5 s, halves to even
  ASSERT_EQ(whole.BrakingTime, "0 seconds");       // 10 samples

  const long long windowEnd = (20 - 5) * 32 - 1;  // end of the sixth-last second
  // Markers in either order; the full-throttle window starts at the race start.
  const MarkerSummary full = SummaryBetween(store, windowEnd, 256);
  ASSERT_EQ(full.Rows.size(), 1u);
  EXPECT_EQ(full.Rows[0].Stats.FullThrottleSamples, 48);
  EXPECT_EQ(full.Rows[0].FullThrottle, "1.50");
  EXPECT_EQ(full.Delta, SecondsWithHundredths(windowEnd - 256));
  // The braking window starts one second earlier.
  const MarkerSummary braking = SummaryBetween(store, 224, windowEnd);
  EXPECT_EQ(braking.Rows[0].Stats.BrakingSamples, 10);
  EXPECT_EQ(braking.Rows[0].Braking, "0.31");  // 10 / 32 = 0.3125
}

TEST(MarkerSummary, WholeReplayCountsEverythingAndMeansTheThrottle) {
  ReplayStore store;
  store.AddReplaySlot();
  store.SetEntry(0, MarkedReplay(), {});
  const MarkerSummary s = SummaryBetween(store, -100, 5000);  // beyond both ends
  const RangeStatistics& r = s.Rows[0].Stats;
  EXPECT_EQ(r.Samples, 640);
  EXPECT_EQ(r.FullThrottleSamples, 48);
  EXPECT_EQ(r.BrakingSamples, 15);
  EXPECT_EQ(r.HighestThrottle, 255);
  EXPECT_EQ(s.Rows[0].Braking, "0.47");  // 15 / 32 = 0.46875
  // (592 × 100 + 48 × 255) / 640 = 111.625
  EXPECT_EQ(s.Rows[0].MeanThrottle, "112");
  // A range wholly outside the replay has no samples and no mean.
  const MarkerSummary outside = SummaryBetween(store, 700, 800);
  EXPECT_EQ(outside.Rows[0].Stats, RangeStatistics{});
  EXPECT_EQ(outside.Rows[0].MeanThrottle, "-");
}

}  // namespace
}  // namespace traxelo
