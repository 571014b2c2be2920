/*
 * Keeps one message on show and the rest in arrival order; `timer_` and `dismissCurrent` both move
 * on through `showNext`, while `clear` drops everything.
 */
#include "ui/toast_queue.h"

namespace tarnel {

ToastQueue::ToastQueue(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, &ToastQueue::showNext);
}

void ToastQueue::show(const QString& text) {
  if (text.isEmpty()) return;
  if (visible()) {
    waiting_.append(text);
    return;
  }
  message_ = text;
  timer_.start(duration_);
  emit messageChanged();
  emit shown(message_);
}

void ToastQueue::dismissCurrent() {
  if (!visible()) return;
  timer_.stop();
  showNext();
}

void ToastQueue::clear() {
  timer_.stop();
  waiting_.clear();
  if (visible()) {
    message_.clear();
    emit messageChanged();
  }
}

void ToastQueue::showNext() {
  // Emptied before `show` runs: `show` would otherwise find a visible message and put the next one
  // back at the queue's end.
  message_.clear();
  if (waiting_.isEmpty()) {
    emit messageChanged();
    return;
  }
  const QString next = waiting_.takeFirst();
  show(next);
}

}  // namespace tarnel
