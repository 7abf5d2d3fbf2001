#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace traxelo {

/// What changed in a session, as bits: a view redraws for the parts it shows.
enum class SessionChange : unsigned {
  None = 0,
  Replays = 1u << 0,       ///< an entry added or removed
  Presentation = 1u << 1,  ///< visibility or offset of an entry
  Current = 1u << 2,       ///< the entry the user works on
  Reference = 1u << 3,     ///< the entry warp, delta and line-up refer to
  Warp = 1u << 4,          ///< warp or delta switched
  Markers = 1u << 5,       ///< marker A or B
  Alignment = 1u << 6,     ///< a correspondence arrived
  View = 1u << 7,          ///< the main graph's own zoom, scroll, channels or axis colour
  Color = 1u << 8,         ///< an entry's colour
  All = (1u << 9) - 1,
};

constexpr SessionChange operator|(SessionChange a, SessionChange b) {
  return static_cast<SessionChange>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr SessionChange operator&(SessionChange a, SessionChange b) {
  return static_cast<SessionChange>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr SessionChange& operator|=(SessionChange& a, SessionChange b) { return a = a | b; }
/// True when `changes` holds any bit of `what`.
constexpr bool Any(SessionChange changes, SessionChange what) {
  return (changes & what) != SessionChange::None;
}

/// The observers of one session. Changes made while a batch is open, or while observers are
/// being told, are gathered and told once afterwards, so one user action reaches each observer
/// as one notification.
class ChangeNotifier {
 public:
  using Observer = std::function<void(SessionChange)>;

  /// Adds an observer; the returned token removes it again.
  int subscribe(Observer observer);
  /// Removes the observer of `token`; unknown tokens are ignored. Safe inside a notification.
  void unsubscribe(int token);
  /// Tells every observer of `changes` (or gathers them, see above).
  void notify(SessionChange changes);
  /// Holds notifications back until the last open batch ends.
  void beginBatch() { ++m_batchDepth; }
  void endBatch();

 private:
  void deliver();

  std::vector<std::pair<int, Observer>> m_observers;
  int m_nextToken = 1;
  int m_batchDepth = 0;
  bool m_delivering = false;
  SessionChange m_pending = SessionChange::None;
};

}  // namespace traxelo
