// An editable text value of the home controller: QML inputs bind to `text` both ways, code sets
// and reads it, and change listeners run on every change, by the user or by code.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

namespace tarnel {

class TextField : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Text fields belong to the home controller")
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

 public:
  using Listener = std::function<void()>;

  explicit TextField(QString initial = {}, QObject* parent = nullptr);

  const QString& text() const { return text_; }
  // Runs the listeners when the text really changes. Ignored once released.
  void setText(const QString& text);

  void addListener(Listener listener);
  // Drops the listeners and freezes the field; the screen that owned it is gone.
  void release();
  bool released() const { return released_; }

 signals:
  void textChanged();

 private:
  QString text_;
  std::vector<Listener> listeners_;
  bool released_ = false;
};

}  // namespace tarnel
