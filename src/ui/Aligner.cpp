#include "ui/Aligner.h"

#include <QMetaObject>
#include <memory>

#include "align/Align.h"

namespace traxelo {

Aligner::Aligner(QObject* parent, Done done) : QObject(parent), m_done(std::move(done)) {}

Aligner::~Aligner() {
  for (std::thread& t : m_threads) t.join();
}

void Aligner::request(ViewSession& session) {
  struct Work {
    AlignmentJob Job;
    TInputData Reference;
    TInputData Run;
  };
  auto batch = std::make_shared<std::vector<Work>>();
  for (const AlignmentJob& job : session.missingAlignments()) {
    if (!m_running.insert({job.ReferenceId, job.RunId}).second) continue;
    const auto& data = session.store().Data();
    batch->push_back({job, data[static_cast<std::size_t>(job.Reference)],
                      data[static_cast<std::size_t>(job.Run)]});
  }
  if (batch->empty()) return;
  // One thread per batch, pair after pair: two cores are shared with the window.
  m_threads.emplace_back([this, batch] {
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
  });
}

}  // namespace traxelo
