/*
 * Gathers change bits and hands them to the observers in rounds. notify and endBatch start a
 * delivery when no batch is open and none is running; otherwise the bits wait in m_pending, which
 * deliver empties before each round.
 */
#include "graph/SessionChange.h"

#include <algorithm>

namespace traxelo {

int ChangeNotifier::subscribe(Observer observer) {
  const int token = m_nextToken++;
  m_observers.emplace_back(token, std::move(observer));
  return token;
}

void ChangeNotifier::unsubscribe(int token) {
  std::erase_if(m_observers, [token](const auto& o) { return o.first == token; });
}

void ChangeNotifier::notify(SessionChange changes) {
  m_pending |= changes;
  if (m_batchDepth == 0 && !m_delivering) deliver();
}

void ChangeNotifier::endBatch() {
  if (m_batchDepth > 0) --m_batchDepth;
  if (m_batchDepth == 0 && !m_delivering) deliver();
}

void ChangeNotifier::deliver() {
  m_delivering = true;
  // An observer may change the session again; those changes go round once more.
  while (m_pending != SessionChange::None) {
    const SessionChange changes = m_pending;
    m_pending = SessionChange::None;
    // Tokens are copied first because an observer may subscribe or unsubscribe and so move
    // m_observers; one added during a round is told from the next round on.
    std::vector<int> tokens;
    for (const auto& o : m_observers) tokens.push_back(o.first);
    for (const int token : tokens) {
      const auto at = std::find_if(m_observers.begin(), m_observers.end(),
                                   [token](const auto& o) { return o.first == token; });
      if (at == m_observers.end()) continue;  // unsubscribed by an earlier observer
      const Observer observer = at->second;   // the observer may unsubscribe itself
      observer(changes);
    }
  }
  m_delivering = false;
}

}  // namespace traxelo
