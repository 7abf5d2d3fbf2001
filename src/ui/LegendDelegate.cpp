#include "ui/LegendDelegate.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace traxelo {

LegendDelegate::LegendDelegate(int rowHeight, QSize swatch, QObject* parent)
    : QStyledItemDelegate(parent), m_rowHeight(rowHeight), m_swatch(swatch) {}

QSize LegendDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(m_rowHeight);
  return size;
}

void LegendDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QVariant colour = index.data(Qt::DecorationRole);
  if (colour.typeId() != QMetaType::QColor) return;
  // Our own picture instead of the plain filled square the base class makes: the outline keeps
  // a pale colour visible on the list's white, and the size keeps the row at its height. The
  // style places it after the check box and moves the name right by its width.
  QPixmap swatch(m_swatch);
  swatch.fill(colour.value<QColor>());
  {
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, m_swatch.width() - 1, m_swatch.height() - 1);
  }
  option->features |= QStyleOptionViewItem::HasDecoration;
  // The same picture when the row is selected: the style would otherwise tint it with the
  // highlight, and the swatch would no longer show the graph's colour.
  QIcon icon;
  for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
    icon.addPixmap(swatch, mode);
  option->icon = icon;
  option->decorationSize = m_swatch;
}

}  // namespace traxelo
