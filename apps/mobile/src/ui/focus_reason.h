// How the keyboard focus last reached or left an item, for our controls that are plain Qt
// Quick items: a focus ring shows only when the keyboard brought focus (Tab, Shift+Tab or a
// shortcut), never after a click, and FocusKeeper gives focus back the way it came.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnel {

class FocusReason : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("FocusReason is an attached property")
  QML_ATTACHED(FocusReason)
  // The Qt::FocusReason of the last focus change of the item; OtherFocusReason at first.
  Q_PROPERTY(int reason READ reason NOTIFY changed)
  // The item has active focus and the keyboard gave it.
  Q_PROPERTY(bool byKeyboard READ byKeyboard NOTIFY changed)

 public:
  explicit FocusReason(QObject* item);
  static FocusReason* qmlAttachedProperties(QObject* item) { return new FocusReason(item); }

  int reason() const { return reason_; }
  bool byKeyboard() const;

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Qt::FocusReason reason_ = Qt::OtherFocusReason;
  bool active_ = false;
};

}  // namespace tarnel
