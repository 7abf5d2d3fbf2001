#pragma once

#include <QWidget>

#include "analysis/PyramidCache.h"
#include "graph/ViewSession.h"

namespace traxelo {

class AnalysisLanes;

/// The strip above the lanes: the whole race as the reference's throttle (the first visible
/// run's without one) and the lanes' range as a box that can be dragged.
class AnalysisOverview : public QWidget {
  Q_OBJECT

 public:
  AnalysisOverview(ViewSession& session, AnalysisLanes& lanes, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  /// Moves the lanes' range so that its middle lies under logical column x.
  void centreAt(double x);

  ViewSession& m_session;
  AnalysisLanes& m_lanes;
  PyramidCache m_cache;
  bool m_dragging = false;
  double m_grabOffset = 0;  ///< pointer's distance from the box's middle when grabbed
};

}  // namespace traxelo
