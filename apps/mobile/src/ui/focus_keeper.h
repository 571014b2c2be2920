// Keeps the keyboard focus on a control that the user can see. When the focused control is
// hidden or removed (a form changes, a screen is replaced, a dialog closes, a list is
// rebuilt), or a page covers it, focus goes back to the control that last had it in the same
// area when that is still usable, or, when that control was built again (the whole screen is
// rebuilt in a new language), to its new self of the same name; otherwise to the first usable
// control of what is shown now.
// A control that is only disabled while an action runs keeps focus. An open dialog (ModalDialogs)
// leaves the remembered control alone, so closing it returns focus to its opener.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace tarnel {

class FocusKeeper : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Where focus lives normally (the home screen).
  Q_PROPERTY(QQuickItem* content MEMBER content_ WRITE setContent NOTIFY areasChanged)
  // A full page shown over the content while it is visible (the declaration's review page).
  Q_PROPERTY(QQuickItem* page MEMBER page_ WRITE setPage NOTIFY areasChanged)
  // Inside the content, where the first control is looked for (a tab rather than the title
  // bar); the content itself when unset.
  Q_PROPERTY(QQuickItem* preferred MEMBER preferred_ NOTIFY areasChanged)

 public:
  explicit FocusKeeper(QObject* parent = nullptr);

  void setContent(QQuickItem* item);
  void setPage(QQuickItem* item);

  // The first control of `area` in Tab order that is on screen and enabled, or nullptr.
  static QQuickItem* firstControl(QQuickItem* area);
  // A control that can hold focus right now: alive, shown, enabled and reached by Tab.
  static bool usable(QQuickItem* item);

 signals:
  void areasChanged();

 private:
  void watchWindow();
  void focusMoved();
  void check();
  bool pageOpen() const;
  QQuickItem* activeArea() const;

  QPointer<QQuickItem> content_;
  QPointer<QQuickItem> page_;
  QPointer<QQuickItem> preferred_;
  QPointer<QQuickWindow> window_;
  QPointer<QQuickItem> focused_;      // the item whose changes are watched
  QPointer<QQuickItem> lastInContent_;
  QString lastName_;  // of lastInContent_, to find it again once it is rebuilt
  Qt::FocusReason lastReason_ = Qt::OtherFocusReason;  // keyboard focus comes back with its ring
  QList<QMetaObject::Connection> watches_;
  QTimer pending_;
};

}  // namespace tarnel
