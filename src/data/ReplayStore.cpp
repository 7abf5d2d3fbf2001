/*
 * Keeps the count and the three per-replay vectors in step: a slot is appended first, then filled,
 * recoloured, hidden or removed by index. An index outside the list changes nothing.
 */
#include "data/ReplayStore.h"

#include <algorithm>
#include <utility>

namespace traxelo {

bool ReplayStore::AddReplaySlot() {
  // Checked before the increment: at 255 the 8-bit count would wrap to 0 and the resizes below
  // would empty the lists.
  if (m_count >= MaxCount) return false;
  ++m_count;
  m_visible.resize(m_count);
  m_visible.back() = 1;
  m_data.resize(m_count);
  m_colors.resize(m_count);
  return true;
}

void ReplayStore::SetEntry(int i, ReplayData data, ReplayColor color) {
  if (!IsIndex(i)) return;
  m_data[i] = std::move(data);
  m_colors[i] = color;
}

void ReplayStore::SetVisibility(std::span<const bool> checked) {
  // A shorter span leaves the remaining entries' visibility as it was.
  const std::size_t n = std::min<std::size_t>(checked.size(), m_count);
  for (std::size_t i = 0; i < n; ++i) m_visible[i] = checked[i] ? 1 : 0;
}

void ReplayStore::SetVisible(int i, bool shown) {
  if (IsIndex(i)) m_visible[static_cast<std::size_t>(i)] = shown ? 1 : 0;
}

void ReplayStore::Remove(int i) {
  if (!IsIndex(i)) return;
  m_data.erase(m_data.begin() + i);
  m_visible.erase(m_visible.begin() + i);
  m_colors.erase(m_colors.begin() + i);
  --m_count;
}

void ReplayStore::SetColor(int i, PackedColor value) {
  if (IsIndex(i)) m_colors[i] = ReplayColorFromValue(value);
}

PackedColor ReplayStore::ColorValue(int i) const {
  return IsIndex(i) ? traxelo::ColorValue(m_colors[i]) : 0;
}

}  // namespace traxelo
