/*
 * Runs one alignment at a time on a detached thread and delivers it to the window's thread.
 * request() copies the first eligible pair and starts the worker; the worker posts its result as a
 * queued call to finished(), which frees the slot and calls back. Worker and object share only a
 * small locked record, so either may end first.
 */
#include "ui/Aligner.h"

#include <QMetaObject>
#include <mutex>
#include <new>
#include <thread>

#include "align/Align.h"
#include "graph/ViewSession.h"

namespace traxelo {

// What the worker shares with the window: the aligner while it lives.
struct Aligner::Shared {
  std::mutex Lock;
  Aligner* Owner = nullptr;
};

Aligner::Aligner(QObject* parent, Done done, Failed failed, AlignFunction align)
    : QObject(parent),
      m_done(std::move(done)),
      m_failed(std::move(failed)),
      m_align(align ? std::move(align) : AlignFunction(&align::JudgedCorrespondence)),
      m_shared(std::make_shared<Shared>()) {
  m_shared->Owner = this;
}

Aligner::~Aligner() {
  // The worker finds no owner when it is done and ends; quitting does not wait for it.
  const std::lock_guard<std::mutex> lock(m_shared->Lock);
  m_shared->Owner = nullptr;
}

void Aligner::request(const ViewSession& session) {
  if (m_running) return;
  for (const AlignmentJob& job : session.missingAlignments()) {
    const std::pair<long long, long long> key{job.ReferenceId, job.RunId};
    // Without this test a pair that ran out of memory would be started again on a later request
    // and hold up those behind it.
    if (m_outOfMemory.contains(key)) continue;
    const auto& data = session.store().Data();
    std::optional<std::pair<ReplayData, ReplayData>> pair;
    try {
      pair.emplace(data[static_cast<std::size_t>(job.Reference)],
                   data[static_cast<std::size_t>(job.Run)]);
    } catch (const std::bad_alloc&) {
      m_outOfMemory.insert(key);
      if (m_failed) m_failed(key.first, key.second);
      continue;
    }
    m_running = key;
    std::thread([shared = m_shared, align = m_align, key, pair = std::move(*pair)] {
      std::optional<Correspondence> map;
      try {
        map = align(pair.first, pair.second);
      } catch (const std::bad_alloc&) {
        map.reset();
      }
      // Held until the call is posted, so the destructor cannot complete between the test and the
      // post. Qt drops a call still queued when its receiver is destroyed.
      const std::lock_guard<std::mutex> lock(shared->Lock);
      if (shared->Owner == nullptr) return;
      Aligner* owner = shared->Owner;
      QMetaObject::invokeMethod(
          owner,
          [owner, key, map = std::move(map)]() mutable { owner->finished(key, std::move(map)); },
          Qt::QueuedConnection);
    }).detach();
    return;
  }
}

void Aligner::finished(std::pair<long long, long long> key, std::optional<Correspondence> map) {
  // Cleared before the callbacks, so that they can call request() for the next pair.
  m_running.reset();
  if (!map) {
    m_outOfMemory.insert(key);
    if (m_failed) m_failed(key.first, key.second);
    return;
  }
  m_done(key.first, key.second, std::move(*map));
}

}  // namespace traxelo
