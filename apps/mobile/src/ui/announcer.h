// Tells assistive technology that a text on screen changed, for lines such as the VPN tab's
// headline and status that should be read out when they change. Qt 6.4 has no live-region
// API: this sends the name-changed and alert events, which screen readers may pick up.
#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnel {

class Announcer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // Only while accessibility is active; otherwise nothing listens.
  Q_INVOKABLE void announce(QQuickItem* item) const;
};

}  // namespace tarnel
