#pragma once

#include <QSize>
#include <QStyledItemDelegate>

namespace traxelo {

/// Draws the replay list's rows at the designed item height, with the replay's drawing colour
/// (a QColor in the item's decoration) as a small outlined swatch between the check box and the
/// name: the graph's legend.
class LegendDelegate : public QStyledItemDelegate {
 public:
  LegendDelegate(int rowHeight, QSize swatch, QObject* parent);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  int m_rowHeight;
  QSize m_swatch;
};

}  // namespace traxelo
