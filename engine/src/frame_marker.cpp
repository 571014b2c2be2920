/*
 * Reports on standard error when named items first appear in a drawn frame. A name waits in
 * pending_, is added to synced_ when the scene handed to the renderer shows it, and is printed and
 * dropped from both at the next swap.
 */
#include "frame_marker.h"

#include <QQuickItem>
#include <algorithm>
#include <cstdio>

namespace tarnel::engine {

namespace {

bool showsItemNamed(const QQuickItem* item, const QString& name) {
  // An invisible item hides its children, so the whole branch is skipped.
  if (!item->isVisible()) return false;
  if (item->objectName() == name) return true;
  const QList<QQuickItem*> children = item->childItems();
  return std::any_of(children.begin(), children.end(),
                     [&](const QQuickItem* child) { return showsItemNamed(child, name); });
}

}  // namespace

void FrameMarker::watch(QQuickWindow& window) {
  pending_ = qEnvironmentVariable("TARNEL_FRAME_MARKERS").split(u' ', Qt::SkipEmptyParts);
  if (pending_.isEmpty()) return;
  // A queued call would run after the GUI thread had moved on and could see a later scene. The
  // marker must outlive the window's signals.
  QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window,
                   [this, &window] { synchronized(window); }, Qt::DirectConnection);
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { swapped(); },
                   Qt::DirectConnection);
}

void FrameMarker::synchronized(QQuickWindow& window) {
  const std::lock_guard lock(mutex_);
  for (const QString& name : std::as_const(pending_)) {
    if (!synced_.contains(name) && showsItemNamed(window.contentItem(), name)) synced_ << name;
  }
}

void FrameMarker::swapped() {
  const std::lock_guard lock(mutex_);
  for (const QString& name : std::as_const(synced_)) {
    std::fprintf(stderr, "tarnel: frame shows %s\n", qPrintable(name));
    // Reported once, even if the variable lists the name twice.
    pending_.removeAll(name);
  }
  if (!synced_.isEmpty()) std::fflush(stderr);
  synced_.clear();
}

}  // namespace tarnel::engine
