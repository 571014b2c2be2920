/*
 * Computes a tooltip's corner with plain rectangle arithmetic in `placeTooltip`; `place` only
 * supplies the item's box in scene coordinates and the window's size.
 */
#include "ui/tooltip_placement.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace tarnel {

QPointF placeTooltip(const QRectF& target, const QSizeF& size, const QSizeF& window, qreal margin) {
  const QRectF bounds(margin, margin, window.width() - 2 * margin, window.height() - 2 * margin);
  QRectF rect(QPointF(target.center().x() - size.width() / 2, target.top() - size.height() - 3), size);
  if (rect.top() < bounds.top() || rect.bottom() > bounds.bottom()) {
    const QRectF below(QPointF(rect.left(), target.bottom() + 3), size);
    // Below wins only if more of it fits. With margin 6, a target from y 10 to 30 and a 30 px high
    // tooltip, above spans -23 to 7 and shows 1 px; below spans 33 to 63 and shows all 30.
    if (below.intersected(bounds).height() > rect.intersected(bounds).height()) rect = below;
  }
  if (rect.top() < bounds.top()) rect.moveTop(bounds.top());
  if (rect.bottom() > bounds.bottom()) rect.moveBottom(bounds.bottom());
  if (rect.left() < bounds.left()) rect.moveLeft(bounds.left());
  if (rect.right() > bounds.right()) rect.moveRight(bounds.right());
  return rect.topLeft();
}

QPointF TooltipPlacement::place(QQuickItem* target, qreal width, qreal height) {
  if (!target || !target->window()) return {};
  const QRectF box = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
  return placeTooltip(box, QSizeF(width, height), target->window()->size(), kMargin);
}

}  // namespace tarnel
