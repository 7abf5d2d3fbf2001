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
  m_presentation.resize(static_cast<std::size_t>(m_store.Count()));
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
  m_store.Remove(i);
  m_presentation.erase(m_presentation.begin() + i);
}

void ViewSession::clearMarkers() {
  m_markerA.reset();
  m_markerB.reset();
}

void ViewSession::render(Surface& surface, const PatternSheet& glyphs) {
  syncPresentation();
  setSurfaceSize(surface.width(), surface.height());
  DrawGraph(m_store, surface, glyphs, m_view, m_layout, m_scratch);
  ++m_renders;
}

GraphLayout ViewSession::currentLayout() const {
  return ComputeLayout(m_store, m_surfaceWidth, m_surfaceHeight, m_view.Zoom);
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
  const GraphLayout l = ComputeLayout(m_store, m_surfaceWidth, m_surfaceHeight, target.Zoom);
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
  ReadoutAt(m_store, m_presentation, sampleAt(x), rows);
}

std::optional<MarkerSummary> ViewSession::markerSummary() const {
  if (!m_markerA || !m_markerB) return std::nullopt;
  return SummariseMarkers(m_store, m_presentation, *m_markerA, *m_markerB);
}

}  // namespace traxelo
