#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "data/Correspondence.h"
#include "data/ReplayStore.h"
#include "graph/SessionChange.h"
#include "graph/Surface.h"

class QWidget;

namespace traxelo {

class Aligner;
class Dialogs;
class ViewSession;

/// What the graph's menu and keys do beyond zoom and scroll: time offsets, line-up, warp and
/// delta, and the picture export. Each action changes the session, whose observers redraw; the
/// correspondences that warp and line-up need are found here, off the window's thread.
class GraphActions : public QObject {
  Q_OBJECT

 public:
  /// `owner` parents the dialogs; `glyphs` draws the exported picture; `align` finds a
  /// correspondence (empty: the real alignment).
  GraphActions(ViewSession& session, Dialogs& dialogs, const PatternSheet& glyphs, QWidget* owner,
               std::function<Correspondence(const ReplayData&, const ReplayData&)> align = {});
  ~GraphActions() override;

  /// Moves the current replay by `samples` on the time axis; nothing without one.
  void nudgeCurrent(long long samples);
  /// Asks for the current replay's offset in seconds and sets it; nothing without one.
  void setTimeOffset();
  void resetOffsets();
  /// Every visible replay gets the offset that lines it up with the current one (else the
  /// first) at axis sample k; replays still being aligned follow when their correspondence
  /// arrives.
  void lineUpAt(long long k);
  void setWarp(bool on);
  void setTimeDelta(bool on);
  /// True while a correspondence is being found ("Aligning…" shows on the graph).
  bool aligning() const;

  /// "Save Picture As…": the picture of the session, under a name the user picks.
  void savePictureAs();
  /// "Copy Picture": the same picture to the clipboard.
  void copyPicture();

 signals:
  /// Something the graph shows apart from the session changed: "Aligning…" came or went.
  void changed();
  /// The graph's menu asks for the analysis window; the window that owns the session opens it.
  void analysisWindowRequested();

 private:
  void sessionChanged(SessionChange changes);
  void requestAlignments();
  void useCurrentAsReference();
  void aligned(long long referenceId, long long runId, Correspondence map);
  /// "Not enough memory" for the pair; the run stays drawn on its own time axis.
  void alignmentFailed(long long referenceId, long long runId);

  ViewSession& m_session;
  Dialogs& m_dialogs;
  const PatternSheet& m_glyphs;
  QWidget* m_owner;
  Aligner* m_aligner = nullptr;
  int m_sessionToken = 0;
  std::optional<long long> m_pendingLineUp;  ///< axis sample to line up at once aligned
};

}  // namespace traxelo
