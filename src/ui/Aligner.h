#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "data/ReplayStore.h"
#include "graph/Warp.h"

namespace traxelo {

class ViewSession;

/// Finds correspondences off the window's thread, one pair at a time: a 1-hour pair takes
/// longer than a frame, and a day-long one hundreds of megabytes. Only the pairs the session
/// lacks when the last one is done are started, so a reference that changed meanwhile costs
/// nothing more. Each result comes back on the window's thread.
class Aligner : public QObject {
  Q_OBJECT

 public:
  /// Finds the correspondence of `run` to `reference` (sample i of the reference to a sample
  /// of the run); may throw std::bad_alloc.
  using AlignFunction =
      std::function<Correspondence(const ReplayData& reference, const ReplayData& run)>;
  using Done = std::function<void(long long referenceId, long long runId, Correspondence map)>;
  /// The pair could not be aligned for lack of memory; it is not tried again.
  using Failed = std::function<void(long long referenceId, long long runId)>;

  /// `align` empty: the real alignment.
  Aligner(QObject* parent, Done done, Failed failed, AlignFunction align = {});
  /// Returns at once: the pair under way is abandoned, its result dropped.
  ~Aligner() override;

  /// Starts the first correspondence the session lacks unless one is under way, on copies of
  /// the two replays (the session may change meanwhile).
  void request(const ViewSession& session);
  /// True while a correspondence is under way.
  bool busy() const { return m_running.has_value(); }

 private:
  struct Shared;
  void finished(std::pair<long long, long long> key, std::optional<Correspondence> map);

  Done m_done;
  Failed m_failed;
  AlignFunction m_align;
  std::shared_ptr<Shared> m_shared;
  std::optional<std::pair<long long, long long>> m_running;
  std::set<std::pair<long long, long long>> m_outOfMemory;
};

}  // namespace traxelo
