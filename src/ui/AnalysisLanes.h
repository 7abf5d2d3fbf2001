#pragma once

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "analysis/AnalysisScene.h"
#include "graph/Readout.h"
#include "graph/ViewSession.h"

namespace traxelo {

/// The analysis window's lanes: the picture the core lays out at the screen's device pixels,
/// with the readout and the markers painted over it (never into it). Wheel, drag and keys
/// change this view's own time range; clicks set the session's markers.
class AnalysisLanes : public QWidget {
  Q_OBJECT

 public:
  explicit AnalysisLanes(ViewSession& session, QWidget* parent = nullptr);

  /// The view as the next redraw draws it: range, lanes and palette, this widget's size in
  /// device pixels.
  AnalysisView view() const;
  TimeRange range() const { return m_range; }
  /// Sets the time range, kept inside the whole race and at least two seconds wide.
  void setRange(TimeRange range);
  /// The whole race.
  void fit();
  LaneSet lanes() const { return m_lanes; }
  void setLanes(LaneSet lanes);
  RunPalette palette() const { return m_palette; }
  void setPalette(RunPalette palette);
  /// Stretches to shade behind the traces, such as the reference's corners.
  void setBands(std::vector<AxisBand> bands);
  const std::vector<AxisBand>& bands() const { return m_bands; }
  /// Follows a change of the session: the whole race may have grown or shrunk.
  void sessionChanged();

  /// The lanes and the time axis as shown, at device pixels (the device pixel ratio set).
  QImage picture();
  /// What the readout lists under the pointer, one row per visible run.
  const std::vector<ReadoutRow>& readoutRows() const { return m_rows; }
  /// The readout box's text, a line each: the header, a row per visible run, then the figures
  /// between the markers when both are set.
  QStringList readoutLines() const;
  std::optional<int> pointerX() const { return m_pointerX; }
  /// The axis sample under logical column x.
  long long sampleAt(int x) const;
  /// Zooms by `factor` (> 1 in) keeping the time under logical column x in place.
  void zoomAt(int x, double factor);
  /// Moves by a share of the visible range (positive is later).
  void panBy(double share);

 signals:
  void rangeChanged();
  void contextMenuAt(QPoint globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  double scale() const;
  void redraw();
  void pointerAt(int x);
  void paintReadout(QPainter& painter);
  void paintMarkers(QPainter& painter);

  ViewSession& m_session;
  TimeRange m_range;
  bool m_fitted = true;  ///< showing the whole race, which it keeps doing as replays come
  LaneSet m_lanes = LaneSet::defaults(true);
  RunPalette m_palette = RunPalette::File;
  std::vector<AxisBand> m_bands;
  PyramidCache m_cache;
  AnalysisScene m_scene;
  QImage m_image;
  bool m_dirty = true;
  std::optional<int> m_pointerX;
  std::vector<ReadoutRow> m_rows;
  bool m_pressed = false;
  bool m_dragging = false;
  QPoint m_pressAt;
  TimeRange m_pressRange;
};

}  // namespace traxelo
