#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "graph/ViewSession.h"

namespace traxelo {

/// Finds correspondences off the window's thread: a 1-hour pair takes longer than a frame.
/// Each result comes back on the window's thread, through `done`.
class Aligner : public QObject {
  Q_OBJECT

 public:
  using Done =
      std::function<void(long long referenceId, long long runId, std::vector<std::int32_t> map)>;

  Aligner(QObject* parent, Done done);
  /// Waits for the work under way; its results are dropped.
  ~Aligner() override;

  /// Starts the session's missing correspondences that are not under way yet, on copies of
  /// the replays (the store may change meanwhile).
  void request(ViewSession& session);
  /// True while a correspondence is under way.
  bool busy() const { return !m_running.empty(); }

 private:
  Done m_done;
  std::set<std::pair<long long, long long>> m_running;
  struct Worker {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Finished;
  };
  std::vector<Worker> m_workers;
};

}  // namespace traxelo
