/*
 * Exercises the store as a set of parallel lists for visibility, data and colour, where one index
 * means the same replay in each. Slots are added at the end and then filled, and removal must
 * close the gap in all the lists together. The tests compare against a copy taken beforehand to
 * show which entries a call moved or left alone, and they probe both ends of the index range and
 * the limit of 255 entries.
 */
#include <gtest/gtest.h>

#include "ReplayWriter.h"
#include "data/ReplayStore.h"

namespace traxelo {
namespace {

// Three distinguishable entries: entry i holds i + 1 seconds of the value 10 × (i + 1) and colour
// (i, 2i, 3i), so a shifted or mixed-up entry shows.
ReplayStore ThreeEntries() {
  ReplayStore store;
  for (int i = 0; i < 3; ++i) {
    // The slot has to be added first: SetEntry then fills index i, which is the one just appended.
    EXPECT_TRUE(store.AddReplaySlot());
    store.SetEntry(i, testing::MakeChannels(i + 1, [i](int, int, int) { return 10 * (i + 1); }),
                   {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                    static_cast<std::uint8_t>(3 * i)});
  }
  return store;
}

// A list that misses an add or a removal would pair a replay with another one's colour or
// visibility from that index on.
void ExpectConsistent(const ReplayStore& store) {
  EXPECT_EQ(store.Visible().size(), store.Count());
  EXPECT_EQ(store.Data().size(), store.Count());
  EXPECT_EQ(store.Colors().size(), store.Count());
}

TEST(ReplayStore, NewSlotsAreEmptyVisibleAndBlack) {
  ReplayStore store;
  EXPECT_EQ(store.Count(), 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.AddReplaySlot());
  EXPECT_EQ(store.Count(), 3);
  ExpectConsistent(store);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(store.Visible()[i], 1);
    EXPECT_EQ(store.Data()[i], ReplayData{});
    EXPECT_EQ(store.Colors()[i], (ReplayColor{0, 0, 0}));
  }
}

TEST(ReplayStore, RemoveShiftsLaterEntriesWithTheirVisibilityAndColour) {
  struct Case {
    int removed;
    std::vector<int> remainingOriginals;
  };
  for (const Case& c : {Case{0, {1, 2}}, Case{1, {0, 2}}, Case{2, {0, 1}}}) {
    SCOPED_TRACE(c.removed);
    const ReplayStore original = [] {
      ReplayStore s = ThreeEntries();
      // The hidden entry in the middle makes a missed shift visible: removing entry 0 must leave
      // false, true, whereas just dropping the last flag would leave true, false.
      const bool checked[] = {true, false, true};
      s.SetVisibility(checked);
      return s;
    }();
    ReplayStore store = original;
    store.Remove(c.removed);
    ASSERT_EQ(store.Count(), 2);
    ExpectConsistent(store);
    for (int j = 0; j < 2; ++j) {
      const int from = c.remainingOriginals[j];
      EXPECT_EQ(store.Data()[j], original.Data()[from]);
      EXPECT_EQ(store.Visible()[j], original.Visible()[from]);
      EXPECT_EQ(store.Colors()[j], original.Colors()[from]);
    }
  }
}

TEST(ReplayStore, RemovingTheOnlyEntryEmptiesTheStore) {
  ReplayStore store;
  store.AddReplaySlot();
  store.Remove(0);
  EXPECT_EQ(store.Count(), 0);
  ExpectConsistent(store);
}

TEST(ReplayStore, OutOfRangeIndicesChangeNothing) {
  ReplayStore store = ThreeEntries();
  const ReplayStore before = store;
  store.Remove(3);
  store.Remove(-1);
  store.SetColor(3, 0xFFFFFF);
  EXPECT_EQ(store.Count(), 3);
  EXPECT_EQ(store.Data(), before.Data());
  EXPECT_EQ(store.Colors(), before.Colors());
  // An index without an entry reads as 0, which is also the value of black, so the result alone
  // does not tell the two apart.
  EXPECT_EQ(store.ColorValue(7), 0u);
}

TEST(ReplayStore, ColourValueRoundTrip) {
  ReplayStore store;
  store.AddReplaySlot();
  store.SetColor(0, 0x00336699);
  // Red sits in the lowest byte and blue in the third, so 0x00336699 splits into red 0x99, green
  // 0x66 and blue 0x33. Three different components make a swapped order show.
  EXPECT_EQ(store.Colors()[0], (ReplayColor{0x99, 0x66, 0x33}));
  EXPECT_EQ(store.ColorValue(0), 0x00336699u);
}

TEST(ReplayStore, VisibilityFollowsTheCheckBoxes) {
  ReplayStore store = ThreeEntries();
  const bool checked[] = {false, true, false};
  store.SetVisibility(checked);
  EXPECT_EQ(store.Visible(), (std::vector<std::uint8_t>{0, 1, 0}));
  // A shorter list only touches its own items.
  const bool first[] = {true};
  store.SetVisibility(first);
  // Entry 0 follows the new list, while entry 1 keeps the 1 and entry 2 the 0 from the call
  // before.
  EXPECT_EQ(store.Visible(), (std::vector<std::uint8_t>{1, 1, 0}));
}

TEST(ReplayStore, CountNeverWrapsPast255) {
  ReplayStore store;
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(store.AddReplaySlot());
  // The refusal is reported by the return value and adds to none of the lists; an 8-bit count
  // would go from 255 to 0 here.
  EXPECT_FALSE(store.AddReplaySlot());
  EXPECT_EQ(store.Count(), 255);
  ExpectConsistent(store);
}

}  // namespace
}  // namespace traxelo
