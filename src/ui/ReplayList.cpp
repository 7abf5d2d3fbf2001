/*
 * Brings a list widget into step with a ViewSession, matching items to entries by the session id
 * kept under Qt::UserRole. Items are dropped, then added, then their check marks set, while
 * colours can also be refreshed alone. Signals stay blocked throughout, so these edits don't come
 * back as user clicks.
 */
#include "ui/ReplayList.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "graph/ViewSession.h"
#include "ui/Dialogs.h"

namespace traxelo {

void ShowReplays(QListWidget& list, const ViewSession& session) {
  const QSignalBlocker noCheckHandler(&list);
  // Runs from the last row up, since takeItem shifts the rows below the one removed.
  for (int row = list.count() - 1; row >= 0; --row) {
    const long long id = list.item(row)->data(Qt::UserRole).toLongLong();
    if (session.indexOf(id) < 0) delete list.takeItem(row);
  }
  // Surviving items must match the session's first entries in order: with A, B, C listed and A, C,
  // D in the session, B goes, the count is 2, and D is added from index 2.
  for (int i = list.count(); i < session.count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(session.name(i)));
    item->setData(Qt::UserRole, session.id(i));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(Qt::DecorationRole, ToQColor(session.color(i)));
    item->setCheckState(session.visible(i) ? Qt::Checked : Qt::Unchecked);
    list.addItem(item);
  }
  for (int i = 0; i < list.count(); ++i) {
    const Qt::CheckState check = session.visible(i) ? Qt::Checked : Qt::Unchecked;
    if (list.item(i)->checkState() != check) list.item(i)->setCheckState(check);
  }
}

void ShowReplayColors(QListWidget& list, const ViewSession& session) {
  const QSignalBlocker noCheckHandler(&list);
  for (int i = 0; i < list.count() && session.isIndex(i); ++i) {
    const QColor colour = ToQColor(session.color(i));
    QListWidgetItem* item = list.item(i);
    if (item->data(Qt::DecorationRole) != QVariant(colour))
      item->setData(Qt::DecorationRole, colour);
  }
}

}  // namespace traxelo
