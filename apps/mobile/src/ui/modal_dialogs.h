// Our modal dialogs, which are plain Qt Quick items over the window's content: while one is
// open, Tab and Shift+Tab go round its controls only, the window's shortcuts do nothing, and
// FocusKeeper leaves the focus inside it alone.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace tarnel {

class ModalDialogs : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  ModalDialogs() = default;

  // Called by the dialog as it shows and as it goes.
  Q_INVOKABLE static void opened(QQuickItem* dialog);
  Q_INVOKABLE static void closed(QQuickItem* dialog);

  // `item` is inside an open dialog.
  static bool holds(const QQuickItem* item);
  // A dialog is open in `window`.
  static bool openIn(const QQuickWindow* window);
};

}  // namespace tarnel
