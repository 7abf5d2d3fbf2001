/*
 * Carries out the graph's commands on the session and supplies the correspondences that warping
 * and lining up depend on. Session changes and new line-ups lead to requestAlignments, which hands
 * the session to the aligner; its result comes back through aligned or alignmentFailed, and both
 * ask again until no pair is left. A line-up that cannot finish at once waits in m_pendingLineUp
 * and is retried after each result. Commands that change several things hold a batch, so observers
 * see one change.
 */
#include "ui/GraphActions.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>
#include <cmath>
#include <new>

#include "graph/ViewSession.h"
#include "platform/Picture.h"
#include "ui/Aligner.h"
#include "ui/Dialogs.h"

namespace traxelo {

GraphActions::GraphActions(
    ViewSession& session, Dialogs& dialogs, const PatternSheet& glyphs, QWidget* owner,
    std::function<Correspondence(const ReplayData&, const ReplayData&)> align)
    : QObject(owner), m_session(session), m_dialogs(dialogs), m_glyphs(glyphs), m_owner(owner) {
  m_aligner = new Aligner(
      this,
      [this](long long referenceId, long long runId, Correspondence map) {
        aligned(referenceId, runId, std::move(map));
      },
      [this](long long referenceId, long long runId) { alignmentFailed(referenceId, runId); },
      std::move(align));
  // Subscribed last, because a session change may use the aligner at once.
  m_sessionToken = m_session.subscribe([this](SessionChange changes) { sessionChanged(changes); });
}

GraphActions::~GraphActions() {
  // Unsubscribing comes first, so no session change can reach a deleted aligner.
  m_session.unsubscribe(m_sessionToken);
  delete m_aligner;  // abandons the pair under way
}

void GraphActions::sessionChanged(SessionChange changes) {
  // A replay loaded, shown or made the reference while warping needs its correspondence.
  const SessionChange needs = SessionChange::Replays | SessionChange::Presentation |
                              SessionChange::Reference | SessionChange::Warp;
  if (Any(changes, needs)) requestAlignments();
}

void GraphActions::requestAlignments() {
  // Correspondences are sought only while something uses them: warp, or a line-up still waiting.
  if (!m_session.warp() && !m_pendingLineUp) return;
  const bool was = m_aligner->busy();
  m_aligner->request(m_session);
  // Signals only when the busy state flips, not for every request.
  if (m_aligner->busy() != was) emit changed();
}

bool GraphActions::aligning() const { return m_aligner->busy(); }

void GraphActions::aligned(long long referenceId, long long runId, Correspondence map) {
  {
    // The correspondence and the line-up it completes, drawn once.
    const ViewSession::Batch oneChange(m_session);
    try {
      m_session.storeAlignment(referenceId, runId, std::move(map));
    } catch (const std::bad_alloc&) {
      // Running out of memory while storing is reported like a failed alignment, and the waiting
      // line-up is still tried below.
      alignmentFailed(referenceId, runId);
    }
    // The waiting sample is kept until the session reports the line-up complete.
    if (m_pendingLineUp && m_session.lineUpAt(*m_pendingLineUp)) m_pendingLineUp.reset();
  }
  // The next pair the session lacks, if any.
  requestAlignments();
  if (m_pendingLineUp && !m_aligner->busy()) m_pendingLineUp.reset();  // a replay went away
  emit changed();
}

void GraphActions::alignmentFailed(long long referenceId, long long runId) {
  const int reference = m_session.indexOf(referenceId);
  const int run = m_session.indexOf(runId);
  // Either replay may have been removed during the alignment; then there is no name to show and no
  // message.
  if (reference >= 0 && run >= 0)
    m_dialogs.showError(m_owner, QStringLiteral("Not enough memory to align %1 with %2.")
                                     .arg(QString::fromStdString(m_session.name(run)),
                                          QString::fromStdString(m_session.name(reference))));
  requestAlignments();
  // With the aligner idle no further result will arrive, so a line-up still waiting is given up.
  if (m_pendingLineUp && !m_aligner->busy()) m_pendingLineUp.reset();
  emit changed();
}

void GraphActions::nudgeCurrent(long long samples) {
  const int i = m_session.current();
  if (i >= 0) m_session.setOffset(i, m_session.offset(i) + samples);
}

void GraphActions::setTimeOffset() {
  const int i = m_session.current();
  if (i < 0) return;
  const double now = static_cast<double>(m_session.offset(i)) / SamplesPerSecond;
  const std::optional<double> seconds =
      m_dialogs.timeOffset(m_owner, QString::fromStdString(m_session.name(i)), now);
  // The dialog runs its own event loop, so the replay list may have shrunk meanwhile and the index
  // is checked again.
  if (!seconds || !std::isfinite(*seconds) || !m_session.isIndex(i)) return;
  // Offsets are whole samples: at 32 per second, 0.05 s is 1.6 samples and becomes 2, or 0.0625 s.
  m_session.setOffset(i, std::llround(std::nearbyint(*seconds * SamplesPerSecond)));
}

void GraphActions::resetOffsets() { m_session.resetOffsets(); }

void GraphActions::useCurrentAsReference() {
  const int current = m_session.current();
  // Without a current replay the first serves.
  m_session.setReference(current >= 0 ? current : 0);
}

void GraphActions::lineUpAt(long long k) {
  // With no replays there would be no index 0 to fall back on as the reference.
  if (m_session.count() == 0) return;
  const ViewSession::Batch oneChange(m_session);
  useCurrentAsReference();
  // A new line-up replaces one still waiting, even when it succeeds at once.
  m_pendingLineUp.reset();
  if (!m_session.lineUpAt(k)) {
    // Must be set before the request, which does nothing when warp is off and no line-up waits.
    m_pendingLineUp = k;
    requestAlignments();
  }
}

void GraphActions::setWarp(bool on) {
  const ViewSession::Batch oneChange(m_session);
  if (on) useCurrentAsReference();
  m_session.setWarp(on);
}

void GraphActions::setTimeDelta(bool on) {
  const ViewSession::Batch oneChange(m_session);
  m_session.setTimeDelta(on);
  // The delta is drawn on the reference's axis: it brings warp along.
  if (on) setWarp(true);
}

void GraphActions::savePictureAs() {
  // Named after the current replay (else the first), as a PNG.
  QString suggested = QStringLiteral("traxelo.png");
  const int named = m_session.current() >= 0 ? m_session.current() : 0;
  if (m_session.isIndex(named))
    suggested = QFileInfo(QString::fromStdString(m_session.name(named))).completeBaseName() +
                QStringLiteral(".png");
  const std::optional<QString> path = m_dialogs.savePictureFile(m_owner, suggested);
  if (!path) return;
  QString error;
  // Rendered after the dialog, so cancelling costs no drawing and the picture shows the session as
  // it is then.
  const QImage picture = RenderPicture(m_session, m_glyphs);
  if (!SavePicture(picture, *path, error))
    m_dialogs.showError(m_owner, QStringLiteral("Cannot save %1: %2.").arg(*path, error));
}

void GraphActions::copyPicture() {
  QGuiApplication::clipboard()->setImage(RenderPicture(m_session, m_glyphs));
}

}  // namespace traxelo
