// Alignment off the window's thread: one pair at a time, only pairs the current reference
// needs, out of memory reported and survived, and quitting without waiting for the work.

#include <QTest>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include "UiFixture.h"
#include "UiTests.h"
#include "graph/ViewSession.h"
#include "ui/GraphActions.h"

namespace traxelo::testing {

namespace {

// An alignment that waits for the test to open a gate, and records the pairs asked for (by
// their lengths in seconds, which tell the test's replays apart).
struct GatedAlign {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Open = false;
  bool OutOfMemory = false;
  int Inside = 0;
  std::multiset<std::pair<int, int>> Asked;

  void open() {
    const std::lock_guard<std::mutex> lock(Lock);
    Open = true;
    Changed.notify_all();
  }
  int inside() {
    const std::lock_guard<std::mutex> lock(Lock);
    return Inside;
  }
  std::multiset<std::pair<int, int>> asked() {
    const std::lock_guard<std::mutex> lock(Lock);
    return Asked;
  }
};

auto AlignThrough(const std::shared_ptr<GatedAlign>& gate) {
  return [gate](const ReplayData& reference, const ReplayData& run) {
    std::unique_lock<std::mutex> lock(gate->Lock);
    gate->Asked.insert({reference.Seconds, run.Seconds});
    ++gate->Inside;
    gate->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->Open; });
    --gate->Inside;
    gate->Changed.notify_all();
    if (gate->OutOfMemory) throw std::bad_alloc();
    // Sample i of the reference to the same sample of the run, kept inside the run.
    std::vector<std::int32_t> map(static_cast<std::size_t>(reference.Seconds) * 32);
    for (std::size_t i = 0; i < map.size(); ++i)
      map[i] = static_cast<std::int32_t>(std::min<std::size_t>(i, run.Seconds * 32 - 1));
    return map;
  };
}

// Replays 10, 11, … seconds long, named r10.krx, r11.krx, …
void AddReplays(ViewSession& session, int count) {
  for (int i = 0; i < count; ++i)
    session.addReplay(ConstantDrive(10 + i, 40), {90, 90, 90},
                      QStringLiteral("r%1.krx").arg(10 + i).toStdString());
}

}  // namespace

void AlignerTest::onlyTheCurrentReferencesPairsAreStarted() {
  auto gate = std::make_shared<GatedAlign>();
  ViewSession session;
  FakeDialogs dialogs;
  QWidget owner;
  GraphActions actions(session, dialogs, PatternSheet{}, &owner, AlignThrough(gate));
  AddReplays(session, 8);
  session.setCurrent(0);
  actions.setWarp(true);
  QTRY_COMPARE(gate->inside(), 1);
  // Down the list while the first pair is under way: the reference follows each time.
  for (int i = 1; i < 8; ++i) session.setCurrent(i);
  QVERIFY(actions.aligning());
  gate->open();
  QTRY_VERIFY(!actions.aligning());
  // The first pair, then only the last reference's seven.
  std::multiset<std::pair<int, int>> expected{{10, 11}};
  for (int run = 10; run < 17; ++run) expected.insert({17, run});
  QCOMPARE(gate->asked(), expected);
  QVERIFY(session.missingAlignments().empty());
  for (int run = 0; run < 7; ++run) QVERIFY(session.warped(run) != nullptr);
  QVERIFY(dialogs.errors.isEmpty());
}

void AlignerTest::outOfMemoryIsReportedAndTheRunStaysUnwarped() {
  auto gate = std::make_shared<GatedAlign>();
  gate->Open = true;
  gate->OutOfMemory = true;
  ViewSession session;
  FakeDialogs dialogs;
  QWidget owner;
  GraphActions actions(session, dialogs, PatternSheet{}, &owner, AlignThrough(gate));
  AddReplays(session, 2);
  session.setCurrent(0);
  actions.setWarp(true);
  QTRY_VERIFY(!dialogs.errors.isEmpty());
  QTRY_VERIFY(!actions.aligning());
  QCOMPARE(dialogs.errors,
           QStringList{QStringLiteral("Not enough memory to align r11.krx with r10.krx.")});
  QVERIFY(session.warp());
  QCOMPARE(session.warped(1), nullptr);
  // The pair is not tried again at the next change.
  session.setOffset(1, 5);
  session.setVisible(1, false);
  session.setVisible(1, true);
  QTest::qWait(50);
  QCOMPARE(gate->asked().size(), std::size_t{1});
  QCOMPARE(dialogs.errors.size(), 1);
}

void AlignerTest::quittingDoesNotWaitForTheAlignment() {
  auto gate = std::make_shared<GatedAlign>();
  ViewSession session;
  FakeDialogs dialogs;
  {
    QWidget owner;
    auto actions = std::make_unique<GraphActions>(session, dialogs, PatternSheet{}, &owner,
                                                  AlignThrough(gate));
    AddReplays(session, 2);
    actions->setWarp(true);
    QTRY_COMPARE(gate->inside(), 1);
    actions.reset();
  }
  // Gone while the pair is still under way; its result goes nowhere.
  QCOMPARE(gate->inside(), 1);
  gate->open();
  QTRY_COMPARE(gate->inside(), 0);
  QTest::qWait(20);
  QCOMPARE(session.warped(1), nullptr);
}

}  // namespace traxelo::testing
