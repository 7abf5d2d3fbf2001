#include "ui/Aligner.h"

#include <QMetaObject>
#include <memory>

#include "align/Align.h"

namespace traxelo {

Aligner::Aligner(QObject* parent, Done done) : QObject(parent), m_done(std::move(done)) {}

Aligner::~Aligner() {
  for (Worker& w : m_workers) w.Thread.join();
}

void Aligner::request(ViewSession& session) {
  struct Work {
    AlignmentJob Job;
    ReplayData Reference;
    ReplayData Run;
  };
  auto batch = std::make_shared<std::vector<Work>>();
  for (const AlignmentJob& job : session.missingAlignments()) {
    if (!m_running.insert({job.ReferenceId, job.RunId}).second) continue;
    const auto& data = session.store().Data();
    batch->push_back({job, data[static_cast<std::size_t>(job.Reference)],
                      data[static_cast<std::size_t>(job.Run)]});
  }
  if (batch->empty()) return;
  // Threads whose batch is done are joined here, so they do not pile up over a session.
  std::erase_if(m_workers, [](Worker& w) {
    if (!w.Finished->load()) return false;
    w.Thread.join();
    return true;
  });
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // One thread per batch, pair after pair: two cores are shared with the window.
  std::thread thread([this, batch, finished] {
    for (Work& w : *batch) {
      std::vector<std::int32_t> map = align::AlignReplays(w.Reference, w.Run);
      const std::pair<long long, long long> key{w.Job.ReferenceId, w.Job.RunId};
      QMetaObject::invokeMethod(
          this,
          [this, key, map = std::move(map)]() mutable {
            m_running.erase(key);
            m_done(key.first, key.second, std::move(map));
          },
          Qt::QueuedConnection);
    }
    finished->store(true);
  });
  m_workers.push_back({std::move(thread), std::move(finished)});
}

}  // namespace traxelo
