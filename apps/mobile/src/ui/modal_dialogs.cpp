#include "ui/modal_dialogs.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>

// Qt Quick's hook for deciding whether a Shortcut applies now (exported by Qt Quick, declared
// by no header).
using ShortcutContextMatcher = bool (*)(QObject*, Qt::ShortcutContext);
ShortcutContextMatcher qt_quick_shortcut_context_matcher();
void qt_quick_set_shortcut_context_matcher(ShortcutContextMatcher matcher);

namespace tarnel {
namespace {

QList<QPointer<QQuickItem>>& openDialogs() {
  static QList<QPointer<QQuickItem>> dialogs;
  return dialogs;
}

ShortcutContextMatcher qtMatcher = nullptr;

QQuickWindow* windowOf(QObject* object) {
  for (QObject* o = object; o; o = o->parent()) {
    if (auto* item = qobject_cast<QQuickItem*>(o)) return item->window();
    if (auto* window = qobject_cast<QQuickWindow*>(o)) return window;
  }
  return nullptr;
}

// A shortcut of a window with an open dialog does not apply, as if the dialog were a window
// of its own.
bool shortcutApplies(QObject* shortcut, Qt::ShortcutContext context) {
  if (ModalDialogs::openIn(windowOf(shortcut))) return false;
  return qtMatcher && qtMatcher(shortcut, context);
}

void installShortcutMatcher() {
  qtMatcher = qt_quick_shortcut_context_matcher();
  qt_quick_set_shortcut_context_matcher(&shortcutApplies);
}

}  // namespace

void ModalDialogs::opened(QQuickItem* dialog) {
  if (!dialog) return;
  QQuickItemPrivate::get(dialog)->isTabFence = true;
  openDialogs().removeAll(nullptr);
  if (!openDialogs().contains(dialog)) openDialogs() << dialog;
}

void ModalDialogs::closed(QQuickItem* dialog) {
  openDialogs().removeAll(nullptr);
  openDialogs().removeAll(dialog);
}

bool ModalDialogs::holds(const QQuickItem* item) {
  for (const QPointer<QQuickItem>& dialog : openDialogs())
    if (item && dialog && (dialog == item || dialog->isAncestorOf(item))) return true;
  return false;
}

bool ModalDialogs::openIn(const QQuickWindow* window) {
  for (const QPointer<QQuickItem>& dialog : openDialogs())
    if (window && dialog && dialog->window() == window) return true;
  return false;
}

Q_CONSTRUCTOR_FUNCTION(installShortcutMatcher)

}  // namespace tarnel
