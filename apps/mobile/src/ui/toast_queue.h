// Transient messages: one at a time at the bottom of the window, each visible for a few
// seconds; a message shown while another is visible waits for it. The shell draws `message`.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace tarnel {

class ToastQueue : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the home controller")
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)
  Q_PROPERTY(bool visible READ visible NOTIFY messageChanged)

 public:
  explicit ToastQueue(QObject* parent = nullptr);

  const QString& message() const { return message_; }
  bool visible() const { return !message_.isEmpty(); }
  const QStringList& waiting() const { return waiting_; }

  void show(const QString& text);
  // Hides the current message at once; the next one, if any, follows.
  Q_INVOKABLE void dismissCurrent();
  void clear();
  void setDuration(std::chrono::milliseconds duration) { duration_ = duration; }

 signals:
  void messageChanged();
  void shown(const QString& text);  // every message, when it becomes visible

 private:
  void showNext();

  QString message_;
  QStringList waiting_;
  QTimer timer_;
  std::chrono::milliseconds duration_{4000};
};

}  // namespace tarnel
