/*
 * Watches the focus events of its parent item, keeping the reason of the latest one, so that
 * byKeyboard() holds only while the item has focus.
 */
#include "ui/focus_reason.h"

#include <QFocusEvent>

namespace tarnel {

FocusReason::FocusReason(QObject* item) : QObject(item) {
  if (item) item->installEventFilter(this);
}

bool FocusReason::byKeyboard() const {
  return active_ && (reason_ == Qt::TabFocusReason || reason_ == Qt::BacktabFocusReason ||
                     reason_ == Qt::ShortcutFocusReason);
}

bool FocusReason::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    reason_ = static_cast<QFocusEvent*>(event)->reason();
    active_ = event->type() == QEvent::FocusIn;
    emit changed();
  }
  // False passes the event on, so the item still handles its focus change.
  return false;
}

}  // namespace tarnel
