#include "graph/ViewSession.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace traxelo {

namespace {

// x(k) of the running sum from origin x0: the same floats as the drawing loops.
float PositionOf(float x0, float step, long long k) {
  return AdvanceRunningSum(x0, step, std::numeric_limits<float>::infinity(), k).X;
}

int ClampScroll(long long scroll, int maximum) {
  return static_cast<int>(std::clamp<long long>(scroll, 0, std::max(0, maximum)));
}

}  // namespace

ViewSession::ViewSession(TInput& store) : m_store(store) {}

void ViewSession::setZoom(int zoom) { m_view.Zoom = std::clamp(zoom, MinZoom, MaxZoom); }

void ViewSession::applyZoom(int zoom) {
  setZoom(zoom);
  setScrollMaximum((m_view.Zoom - 1) * m_layout.GraphWidth);
}

void ViewSession::setScroll(int scroll) { m_view.Scroll = ClampScroll(scroll, m_scrollMaximum); }

void ViewSession::setScrollMaximum(int maximum) {
  m_scrollMaximum = std::max(0, maximum);
  setScroll(m_view.Scroll);
}

void ViewSession::setChannel(Channel c, bool shown) {
  switch (c) {
    case Channel::Steering:
      m_view.Steering = shown;
      break;
    case Channel::Acceleration:
      m_view.Acceleration = shown;
      break;
    case Channel::Brakes:
      m_view.Brakes = shown;
      break;
    case Channel::Buttons:
      m_view.Buttons = shown;
      break;
  }
}

void ViewSession::setSurfaceSize(int width, int height) {
  m_surfaceWidth = width;
  m_surfaceHeight = height;
}

void ViewSession::syncPresentation() {
  const auto count = static_cast<std::size_t>(m_store.Count());
  m_presentation.resize(count);
  while (m_ids.size() < count) m_ids.push_back(m_nextId++);
  m_ids.resize(count);
}

long long ViewSession::idOf(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < m_ids.size() ? m_ids[static_cast<std::size_t>(i)]
                                                              : 0;
}

int ViewSession::indexOf(long long id) const {
  if (id == 0) return -1;
  const auto at = std::find(m_ids.begin(), m_ids.end(), id);
  if (at == m_ids.end()) return -1;
  const auto i = static_cast<int>(at - m_ids.begin());
  return m_store.IsIndex(i) ? i : -1;
}

void ViewSession::setOffset(int i, long long samples) {
  if (!m_store.IsIndex(i)) return;
  presentation(i).OffsetSamples = std::clamp(samples, -MaxOffsetSamples, MaxOffsetSamples);
}

void ViewSession::resetOffsets() {
  syncPresentation();
  for (ReplayPresentation& p : m_presentation) p.OffsetSamples = 0;
}

int ViewSession::reference() const { return indexOf(m_referenceId); }

void ViewSession::setReference(int i) {
  syncPresentation();
  m_referenceId = m_store.IsIndex(i) ? idOf(i) : 0;
}

std::vector<AlignmentJob> ViewSession::missingAlignments() {
  syncPresentation();
  std::vector<AlignmentJob> jobs;
  const int r = reference();
  if (r < 0) return jobs;
  for (int i = 0; i < m_store.Count(); ++i) {
    if (i == r || m_store.Visible()[static_cast<std::size_t>(i)] == 0) continue;
    if (m_alignments.contains({m_referenceId, idOf(i)})) continue;
    jobs.push_back({m_referenceId, idOf(i), r, i});
  }
  return jobs;
}

void ViewSession::storeAlignment(long long referenceId, long long runId,
                                 std::vector<std::int32_t> map) {
  const int run = indexOf(runId);
  if (indexOf(referenceId) < 0 || run < 0) return;
  m_alignments[{referenceId, runId}] = std::make_shared<const WarpedReplay>(
      WarpReplay(m_store.Data()[static_cast<std::size_t>(run)], std::move(map)));
}

void ViewSession::alignMissing() {
  for (const AlignmentJob& job : missingAlignments()) {
    const auto& data = m_store.Data();
    m_alignments[{job.ReferenceId, job.RunId}] = std::make_shared<const WarpedReplay>(WarpReplay(
        data[static_cast<std::size_t>(job.Reference)], data[static_cast<std::size_t>(job.Run)]));
  }
}

const WarpedReplay* ViewSession::warped(int run) const {
  const int r = reference();
  if (r < 0 || run == r || !m_store.IsIndex(run)) return nullptr;
  const auto at = m_alignments.find({m_referenceId, idOf(run)});
  return at == m_alignments.end() ? nullptr : at->second.get();
}

bool ViewSession::lineUpAt(long long k) {
  syncPresentation();
  const int r = reference();
  if (r < 0) return false;
  bool complete = true;
  const long long referenceOffset = m_presentation[static_cast<std::size_t>(r)].OffsetSamples;
  for (int i = 0; i < m_store.Count(); ++i) {
    if (i == r || m_store.Visible()[static_cast<std::size_t>(i)] == 0) continue;
    const WarpedReplay* w = warped(i);
    if (w == nullptr) {
      complete = false;
      continue;
    }
    if (w->Map.empty()) continue;
    // The reference's sample at k, kept inside the reference.
    const long long own = std::clamp<long long>(k - referenceOffset, 0, std::ssize(w->Map) - 1);
    setOffset(i, own + referenceOffset - w->Map[static_cast<std::size_t>(own)]);
  }
  return complete;
}

GraphExtras ViewSession::extras() const {
  GraphExtras e;
  const int r = m_warp ? reference() : -1;
  const auto offsetOf = [&](int i) {
    return static_cast<std::size_t>(i) < m_presentation.size()
               ? m_presentation[static_cast<std::size_t>(i)].OffsetSamples
               : 0;
  };
  bool plain = true;
  for (int i = 0; i < m_store.Count(); ++i) plain = plain && offsetOf(i) == 0;
  if (plain && r < 0) return e;
  e.Sources.resize(m_store.Count());
  for (int i = 0; i < m_store.Count(); ++i) {
    ReplaySource& src = e.Sources[static_cast<std::size_t>(i)];
    src.Offset = offsetOf(i);
    if (r < 0 || i == r) continue;
    if (const WarpedReplay* w = warped(i)) {
      src.Data = &w->Data;
      src.Offset = offsetOf(r);
      if (m_delta && m_store.Visible()[static_cast<std::size_t>(i)] != 0)
        e.Deltas.push_back({m_store.ColorValue(i), offsetOf(r), w->Map});
    }
  }
  return e;
}

std::vector<AxisMapping> ViewSession::mappings() const {
  const GraphExtras e = extras();
  std::vector<AxisMapping> out(m_store.Count());
  for (int i = 0; i < m_store.Count(); ++i) {
    out[static_cast<std::size_t>(i)].Offset = e.source(i).Offset;
    if (m_warp)
      if (const WarpedReplay* w = warped(i)) out[static_cast<std::size_t>(i)].Warp = w->Map;
  }
  return out;
}

ReplayPresentation& ViewSession::presentation(int i) {
  syncPresentation();
  return m_presentation.at(static_cast<std::size_t>(i));
}

const std::vector<ReplayPresentation>& ViewSession::presentations() {
  syncPresentation();
  return m_presentation;
}

void ViewSession::removeReplay(int i) {
  if (!m_store.IsIndex(i)) return;
  syncPresentation();
  const long long id = idOf(i);
  m_store.Remove(i);
  m_presentation.erase(m_presentation.begin() + i);
  m_ids.erase(m_ids.begin() + i);
  std::erase_if(m_alignments, [&](const auto& entry) {
    return entry.first.first == id || entry.first.second == id;
  });
  if (m_referenceId == id) m_referenceId = 0;
}

void ViewSession::clearMarkers() {
  m_markerA.reset();
  m_markerB.reset();
}

void ViewSession::render(Surface& surface, const PatternSheet& glyphs) {
  syncPresentation();
  setSurfaceSize(surface.width(), surface.height());
  DrawGraph(m_store, surface, glyphs, m_view, extras(), m_layout, m_scratch);
  ++m_renders;
}

GraphLayout ViewSession::currentLayout() const {
  return ComputeLayout(m_store, m_surfaceWidth, m_surfaceHeight, m_view.Zoom, extras());
}

long long ViewSession::sampleAt(int x) const {
  const GraphLayout l = currentLayout();
  const int c = std::clamp(x, 0, std::max(0, m_surfaceWidth - 1));
  const auto x0 = static_cast<float>(static_cast<long long>(l.GraphLeft) - m_view.Scroll);
  // round(x(k + 1)) > c, halves to even: x(k + 1) ≥ c + ½ when c + 1 is even, else above it.
  float limit = static_cast<float>(c) + 0.5f;
  if (c % 2 == 0) limit = std::nextafter(limit, std::numeric_limits<float>::infinity());
  return AdvanceRunningSum(x0, l.SampleStep, limit).K;
}

int ViewSession::sampleX(long long k) const {
  const GraphLayout l = currentLayout();
  const auto x0 = static_cast<float>(static_cast<long long>(l.GraphLeft) - m_view.Scroll);
  return RoundPixel(PositionOf(x0, l.SampleStep, std::max(0LL, k)));
}

ZoomScroll ViewSession::zoomAt(int x, int zoom) const {
  ZoomScroll target;
  target.Zoom = std::clamp(zoom, MinZoom, MaxZoom);
  const int maximum = (target.Zoom - 1) * m_layout.GraphWidth;
  const long long k = sampleAt(x);
  const GraphLayout l =
      ComputeLayout(m_store, m_surfaceWidth, m_surfaceHeight, target.Zoom, extras());
  const float step = l.SampleStep;
  // A first guess from the exact product, then corrections against the running sum itself,
  // whose rounding drifts from k × step by many pixels on long replays.
  long long scroll = std::llround(static_cast<long double>(k) * step + l.GraphLeft - x);
  for (int round = 0; round < 4; ++round) {
    const int s = ClampScroll(scroll, maximum);
    const auto x0 = static_cast<float>(static_cast<long long>(l.GraphLeft) - s);
    const long long miss = static_cast<long long>(RoundPixel(PositionOf(x0, step, k))) - x;
    if (miss == 0) break;
    scroll = s + miss;
  }
  target.Scroll = ClampScroll(scroll, maximum);
  return target;
}

void ViewSession::readout(int x, std::vector<ReadoutRow>& rows) const {
  ReadoutThrough(m_store, mappings(), sampleAt(x), rows);
}

std::optional<MarkerSummary> ViewSession::markerSummary() const {
  if (!m_markerA || !m_markerB) return std::nullopt;
  return SummariseMarkersThrough(m_store, mappings(), *m_markerA, *m_markerB);
}

}  // namespace traxelo
