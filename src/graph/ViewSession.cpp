/*
 * Keeps the state of one viewing session and tells observers when it changes. Replays live in the
 * store, with m_ids and m_presentation parallel to it; current entry, reference and alignments are
 * held by id, so they survive index shifts. Setters clamp, compare with the old value and notify
 * on a difference, batching where one action touches several parts. extras and mappings derive
 * offsets and warps from that state for drawing and readout, and the pixel conversions repeat the
 * drawing's running float sum so that both agree.
 */
#include "graph/ViewSession.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graph/DrawGraph.h"

namespace traxelo {

namespace {

// x(k) of the running sum from origin x0: the same floats as the drawing loops.
float PositionOf(float x0, float step, long long k) {
  // The limit is infinite, so the count k is what ends the sum.
  return AdvanceRunningSum(x0, step, std::numeric_limits<float>::infinity(), k).X;
}

// Clamps before narrowing to int, so an oversized scroll cannot wrap; a negative maximum counts as
// 0, which keeps the clamp's bounds in order.
int ClampScroll(long long scroll, int maximum) {
  return static_cast<int>(std::clamp<long long>(scroll, 0, std::max(0, maximum)));
}

// Correspondences kept beyond the current reference's: enough for going back to the previous
// reference without aligning again. A pair of day-long replays costs about 25 MB.
constexpr std::size_t KeptOtherAlignments = MaxShownReplays - 1;

// name returns a reference, so an invalid index needs a string that outlives the call.
const std::string NoName;

}  // namespace

ViewSession::ViewSession(ReplayStore store) : m_store(std::move(store)) {
  for (int i = 0; i < m_store.Count(); ++i) {
    m_ids.push_back(m_nextId++);
    m_presentation.emplace_back();
  }
}

int ViewSession::subscribe(std::function<void(SessionChange)> observer) {
  return m_notifier.subscribe(std::move(observer));
}

void ViewSession::unsubscribe(int token) { m_notifier.unsubscribe(token); }

// Returns the new index, or −1 with the session unchanged when the store gives no slot. Store, ids
// and presentation are all extended before the notification, since an observer may read any of
// them.
int ViewSession::addReplay(ReplayData data, ReplayColor color, std::string name) {
  if (!m_store.AddReplaySlot()) return -1;
  const int i = m_store.Count() - 1;
  m_store.SetEntry(i, std::move(data), color);
  m_ids.push_back(m_nextId++);
  ReplayPresentation p;
  p.Name = std::move(name);
  m_presentation.push_back(std::move(p));
  notify(SessionChange::Replays);
  return i;
}

void ViewSession::removeReplay(int i) {
  if (!isIndex(i)) return;
  // Taken before the erasures, after which index i means the next entry.
  const long long gone = id(i);
  m_store.Remove(i);
  m_presentation.erase(m_presentation.begin() + i);
  m_ids.erase(m_ids.begin() + i);
  // Drops pairs in which the replay was either the reference or the run.
  std::erase_if(m_alignments, [&](const auto& entry) {
    return entry.first.first == gone || entry.first.second == gone;
  });
  // Opened once the three lists agree again; it merges the replay, reference and current changes
  // into one notification.
  const Batch batch(*this);
  notify(SessionChange::Replays);
  if (m_referenceId == gone) {
    m_referenceId = 0;
    notify(SessionChange::Reference);
  }
  // As a list moves its current item: to the entry that takes this one's place, else the last.
  if (m_currentId == gone) {
    m_currentId = 0;
    // Removing entry 1 of 0 … 3 makes the former entry 2, now at 1, current; removing entry 3
    // picks 2. With nothing left the index is −1, its id 0 equals m_currentId and setCurrent
    // returns silently, hence the notification that follows.
    setCurrent(std::min(i, count() - 1));
    notify(SessionChange::Current);
  }
}

long long ViewSession::id(int i) const {
  return isIndex(i) ? m_ids[static_cast<std::size_t>(i)] : 0;
}

// Id 0 stands for "none" and gives −1, as does the id of a removed replay.
int ViewSession::indexOf(long long id) const {
  if (id == 0) return -1;
  const auto at = std::find(m_ids.begin(), m_ids.end(), id);
  return at == m_ids.end() ? -1 : static_cast<int>(at - m_ids.begin());
}

ReplayPresentation ViewSession::presentation(int i) const {
  if (!isIndex(i)) return {};
  ReplayPresentation p = m_presentation[static_cast<std::size_t>(i)];
  // Visibility and colour are filled in on the copy because their setters write to the store, not
  // to m_presentation.
  p.Visible = visible(i);
  p.Color = color(i);
  return p;
}

const std::string& ViewSession::name(int i) const {
  return isIndex(i) ? m_presentation[static_cast<std::size_t>(i)].Name : NoName;
}

void ViewSession::setVisible(int i, bool shown) {
  if (!isIndex(i) || visible(i) == shown) return;
  m_store.SetVisible(i, shown);
  notify(SessionChange::Presentation);
}

void ViewSession::setColor(int i, PackedColor value) {
  if (!isIndex(i) || color(i) == value) return;
  m_store.SetColor(i, value);
  notify(SessionChange::Color);
}

long long ViewSession::offset(int i) const {
  return isIndex(i) ? m_presentation[static_cast<std::size_t>(i)].OffsetSamples : 0;
}

void ViewSession::setOffset(int i, long long samples) {
  if (!isIndex(i)) return;
  long long& offset = m_presentation[static_cast<std::size_t>(i)].OffsetSamples;
  const long long clamped = std::clamp(samples, -MaxOffsetSamples, MaxOffsetSamples);
  // Compared after clamping, so pushing further against the limit sends no notification.
  if (offset == clamped) return;
  offset = clamped;
  notify(SessionChange::Presentation);
}

void ViewSession::resetOffsets() {
  bool changed = false;
  for (ReplayPresentation& p : m_presentation) {
    changed = changed || p.OffsetSamples != 0;
    p.OffsetSamples = 0;
  }
  if (changed) notify(SessionChange::Presentation);
}

void ViewSession::setCurrent(int i) {
  const long long now = id(i);
  if (now == m_currentId) return;
  m_currentId = now;
  const Batch batch(*this);
  notify(SessionChange::Current);
  // While warping, the reference follows the current entry; clearing the current entry leaves the
  // reference as it was.
  if (m_warp && now != 0) setReference(i);
}

void ViewSession::setReference(int i) {
  const long long now = id(i);
  if (now == m_referenceId) return;
  m_referenceId = now;
  // Must come after m_referenceId is set: trimming spares the pairs of the reference it finds
  // there.
  trimAlignments();
  notify(SessionChange::Reference);
}

void ViewSession::setWarp(bool on) {
  if (on == m_warp) return;
  m_warp = on;
  notify(SessionChange::Warp);
}

void ViewSession::setTimeDelta(bool on) {
  if (on == m_delta) return;
  m_delta = on;
  notify(SessionChange::Warp);
}

// Marks the current reference's pairs as just used and keeps them whatever their number. Of the
// other pairs the most recently used stay: if two were kept and their last uses were 9, 7 and 4,
// oldestKept would be 7 and the pair with 4 would go.
void ViewSession::trimAlignments() {
  for (auto& [key, a] : m_alignments)
    if (key.first == m_referenceId) a.LastUse = ++m_uses;
  std::vector<long long> others;
  for (const auto& [key, a] : m_alignments)
    if (key.first != m_referenceId) others.push_back(a.LastUse);
  if (others.size() <= KeptOtherAlignments) return;
  std::sort(others.begin(), others.end(), std::greater<>());
  const long long oldestKept = others[KeptOtherAlignments - 1];
  std::erase_if(m_alignments, [&](const auto& entry) {
    return entry.first.first != m_referenceId && entry.second.LastUse < oldestKept;
  });
}

// Lists the visible runs that have no stored pair with the reference. A job carries indices for
// reading the data now and ids for storing the result later, when indices may have shifted.
std::vector<AlignmentJob> ViewSession::missingAlignments() const {
  std::vector<AlignmentJob> jobs;
  const int r = reference();
  if (r < 0) return jobs;
  for (int i = 0; i < count(); ++i) {
    if (i == r || !visible(i)) continue;
    if (m_alignments.contains({m_referenceId, id(i)})) continue;
    jobs.push_back({m_referenceId, id(i), r, i});
  }
  return jobs;
}

void ViewSession::storeAlignment(long long referenceId, long long runId,
                                 Correspondence correspondence) {
  // A superseded reference's pairs would only take memory.
  const int run = indexOf(runId);
  // The result may arrive after the reference changed or either replay was removed; it is then
  // dropped without a notification.
  if (referenceId != m_referenceId || indexOf(referenceId) < 0 || run < 0) return;
  m_alignments[{referenceId, runId}] = {
      std::make_shared<const WarpedReplay>(
          WarpReplay(m_store.Data()[static_cast<std::size_t>(run)], std::move(correspondence))),
      ++m_uses};
  trimAlignments();
  notify(SessionChange::Alignment);
}

void ViewSession::alignMissing(
    const std::function<Correspondence(const ReplayData&, const ReplayData&)>& align) {
  // Besides merging the notifications, the batch holds observers back until the loop ends, so they
  // cannot shift the indices in the remaining jobs.
  const Batch batch(*this);
  for (const AlignmentJob& job : missingAlignments()) {
    const auto& data = m_store.Data();
    Correspondence c = align(data[static_cast<std::size_t>(job.Reference)],
                             data[static_cast<std::size_t>(job.Run)]);
    storeAlignment(job.ReferenceId, job.RunId, std::move(c));
  }
}

// Null for the reference itself, for a pair not aligned yet and for one that is not confident. The
// pointer belongs to the entry in m_alignments and is good until that entry is replaced, trimmed
// or removed.
const WarpedReplay* ViewSession::warped(int run) const {
  const int r = reference();
  if (r < 0 || run == r || !isIndex(run)) return nullptr;
  const auto at = m_alignments.find({m_referenceId, id(run)});
  // A run the alignment does not trust is drawn on its own axis, without a delta.
  if (at == m_alignments.end() || !at->second.Warped->Confident) return nullptr;
  return at->second.Warped.get();
}

// False also while the pair has not been aligned, so "no match" is reported for a finished
// alignment and not for a pending one.
bool ViewSession::noMatch(int run) const {
  if (reference() < 0 || !isIndex(run)) return false;
  const auto at = m_alignments.find({m_referenceId, id(run)});
  return at != m_alignments.end() && !at->second.Warped->Confident;
}

// Shifts the visible runs so that their samples matching the reference's at k lie at k too. Runs
// without a usable correspondence stay put and make the result false, but do not stop the others.
bool ViewSession::lineUpAt(long long k) {
  const int r = reference();
  if (r < 0) return false;
  const Batch batch(*this);
  bool complete = true;
  const long long referenceOffset = offset(r);
  for (int i = 0; i < count(); ++i) {
    if (i == r || !visible(i)) continue;
    const WarpedReplay* w = warped(i);
    if (w == nullptr) {
      complete = false;
      continue;
    }
    // An empty map would give the clamp below an upper bound of −1, under its lower bound.
    if (w->Map.empty()) continue;
    // The reference's sample at k, kept inside the reference.
    const long long own = std::clamp<long long>(k - referenceOffset, 0, std::ssize(w->Map) - 1);
    // With k 1000 and reference offset 100, own is 900; if Map[900] is 950 the run's offset
    // becomes 50, and axis sample 1000 then shows its sample 950.
    setOffset(i, own + referenceOffset - w->Map[static_cast<std::size_t>(own)]);
  }
  return complete;
}

GraphExtras ViewSession::extras() const {
  GraphExtras e;
  const int r = m_warp ? reference() : -1;
  bool plain = true;
  for (int i = 0; i < count(); ++i) plain = plain && offset(i) == 0;
  // With no offsets and no warping the extras stay empty.
  if (plain && r < 0) return e;
  e.Sources.resize(count());
  for (int i = 0; i < count(); ++i) {
    ReplaySource& src = e.Sources[static_cast<std::size_t>(i)];
    src.Offset = offset(i);
    if (r < 0 || i == r) continue;
    if (const WarpedReplay* w = warped(i)) {
      // Points into the stored alignment, so the extras must not be kept past a change to
      // m_alignments.
      src.Data = &w->Data;
      // Warped data is laid out on the reference's samples, so it moves with the reference's
      // offset and the run's own offset is ignored.
      src.Offset = offset(r);
      if (m_delta && visible(i)) e.Deltas.push_back({color(i), offset(r), w->deltaMap()});
    }
  }
  return e;
}

// Takes its offsets from extras, so the readout uses the same shifts as the drawing. Warp is a
// view of the stored map, not a copy, and is valid as long as that alignment is kept.
std::vector<AxisMapping> ViewSession::mappings() const {
  const GraphExtras e = extras();
  std::vector<AxisMapping> out(count());
  for (int i = 0; i < count(); ++i) {
    out[static_cast<std::size_t>(i)].Offset = e.source(i).Offset;
    if (!m_warp) continue;
    if (const WarpedReplay* w = warped(i)) {
      out[static_cast<std::size_t>(i)].Warp = w->Map;
      out[static_cast<std::size_t>(i)].DeltaSamples = w->DeltaSamples;
    } else {
      out[static_cast<std::size_t>(i)].NoMatch = noMatch(i);
    }
  }
  return out;
}

void ViewSession::setMarkerA(long long sample) {
  m_markerA = sample;
  notify(SessionChange::Markers);
}

void ViewSession::setMarkerB(long long sample) {
  m_markerB = sample;
  notify(SessionChange::Markers);
}

void ViewSession::clearMarkers() {
  if (!m_markerA && !m_markerB) return;
  m_markerA.reset();
  m_markerB.reset();
  notify(SessionChange::Markers);
}

void ViewSession::setZoom(int zoom) {
  const int clamped = std::clamp(zoom, MinZoom, MaxZoom);
  if (clamped == m_view.Zoom) return;
  m_view.Zoom = clamped;
  notify(SessionChange::View);
}

// The scroll range is worked out from the clamped zoom that setZoom stored, so the zoom has to be
// set first.
void ViewSession::applyZoom(int zoom) {
  const Batch batch(*this);
  setZoom(zoom);
  setScrollMaximum(ScrollMaximum(m_view.Zoom, m_layout.GraphWidth));
}

void ViewSession::setZoomAndScroll(int zoom, int scroll) {
  const Batch batch(*this);
  // Zoom goes first so that the scroll is clamped to the new range: going from a maximum of 200 to
  // one of 1000, a scroll of 600 set earlier would be cut to 200.
  if (std::clamp(zoom, MinZoom, MaxZoom) != m_view.Zoom) applyZoom(zoom);
  setScroll(scroll);
}

void ViewSession::setScroll(int scroll) {
  const int clamped = ClampScroll(scroll, m_scrollMaximum);
  if (clamped == m_view.Scroll) return;
  m_view.Scroll = clamped;
  notify(SessionChange::View);
}

void ViewSession::setScrollMaximum(int maximum) {
  const Batch batch(*this);
  const int clamped = std::max(0, maximum);
  if (clamped != m_scrollMaximum) {
    m_scrollMaximum = clamped;
    notify(SessionChange::View);
  }
  // Pulls the scroll back into a range that shrank: scroll 500 under a new maximum of 300 becomes
  // 300.
  setScroll(m_view.Scroll);
}

void ViewSession::setChannel(Channel c, bool shown) {
  if (m_view.shows(c) == shown) return;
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
  notify(SessionChange::View);
}

void ViewSession::setAxisColor(PackedColor color) {
  if (color == m_view.AxisColor) return;
  m_view.AxisColor = color;
  notify(SessionChange::View);
}

void ViewSession::setSurfaceSize(int width, int height) {
  m_surfaceWidth = width;
  m_surfaceHeight = height;
}

void ViewSession::render(Surface& surface, const PatternSheet& glyphs) {
  // Remembered so that later pixel conversions work with the size that was drawn.
  setSurfaceSize(surface.width(), surface.height());
  DrawGraph(m_store, surface, glyphs, m_view, extras(), m_layout, m_scratch);
  ++m_renders;
}

// Computed afresh rather than taken from m_layout, so changes of zoom or offsets since the last
// render already count.
GraphLayout ViewSession::currentLayout() const {
  return ComputeLayout(m_store, m_surfaceWidth, m_surfaceHeight, m_view.Zoom, extras());
}

// Gives the last sample drawn at or left of pixel x. With x0 0, step 0.5 and c 4, x(9) = 4.5 still
// rounds to 4 and x(10) = 5 does not, so the result is 9.
long long ViewSession::sampleAt(int x) const {
  const GraphLayout l = currentLayout();
  const int c = std::clamp(x, 0, std::max(0, m_surfaceWidth - 1));
  const auto x0 = static_cast<float>(static_cast<long long>(l.GraphLeft) - m_view.Scroll);
  // round(x(k + 1)) > c, halves to even: x(k + 1) ≥ c + ½ when c + 1 is even, else above it.
  float limit = static_cast<float>(c) + 0.5f;
  // For c 4 the value 4.5 rounds down to 4 and must not end the search, so the limit moves to the
  // next float; for c 5 the value 5.5 rounds to 6 and may.
  if (c % 2 == 0) limit = std::nextafter(limit, std::numeric_limits<float>::infinity());
  return AdvanceRunningSum(x0, l.SampleStep, limit).K;
}

// Samples before 0 count as 0; the result may lie outside the surface when the sample is scrolled
// out of view.
int ViewSession::sampleX(long long k) const {
  const GraphLayout l = currentLayout();
  const auto x0 = static_cast<float>(static_cast<long long>(l.GraphLeft) - m_view.Scroll);
  return RoundPixel(PositionOf(x0, l.SampleStep, std::max(0LL, k)));
}

// Finds the zoom and scroll that keep the sample now under x at x, without changing the view. The
// sample is read at the present zoom, the layout computed for the target one.
ZoomScroll ViewSession::zoomAt(int x, int zoom) const {
  ZoomScroll target;
  target.Zoom = std::clamp(zoom, MinZoom, MaxZoom);
  const int maximum = ScrollMaximum(target.Zoom, m_layout.GraphWidth);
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
    // Positive when the sample lands right of x: at 303 instead of 300 the miss is 3, and
    // scrolling 3 further moves it left. At an end of the scroll range a miss can remain, so the
    // rounds are limited.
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
