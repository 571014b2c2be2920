// Where a tooltip goes: centred above the item it explains, 3 px away; below it instead where
// the window's top edge would cut more of it, then pushed inside the window less a margin.
#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tarnel {

// The tooltip's top-left corner, all in the window's coordinates.
QPointF placeTooltip(const QRectF& target, const QSizeF& size, const QSizeF& window, qreal margin);

class TooltipPlacement : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // The least room between a tooltip and the window's edges.
  Q_PROPERTY(qreal margin READ margin CONSTANT)

 public:
  static constexpr qreal kMargin = 6;

  TooltipPlacement() = default;
  static qreal margin() { return kMargin; }

  // The same for `target` in its window; the origin when it has none.
  Q_INVOKABLE static QPointF place(QQuickItem* target, qreal width, qreal height);
};

}  // namespace tarnel
