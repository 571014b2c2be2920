// Compiles QML files ahead of their use, one after another on the QML engine's loader thread,
// while `active`. The compiled components are kept, so that a Loader given one of these files
// later only creates it. The shell uses it while the loading screen waits for the stored
// sessions: the screens that come next are then ready to be built.
#pragma once

#include <QList>
#include <QObject>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnel {

class ComponentPreloader : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // Relative to the file that declares the preloader.
  Q_PROPERTY(QList<QUrl> sources MEMBER sources_ NOTIFY sourcesChanged)
  // Nothing new is compiled while false; a compilation under way ends all the same.
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

 public:
  explicit ComponentPreloader(QObject* parent = nullptr);

  bool active() const { return active_; }
  void setActive(bool value);

  void classBegin() override {}
  void componentComplete() override;

 signals:
  void sourcesChanged();
  void activeChanged();

 private:
  // Starts the next file's compilation unless one is under way or the preloader is inactive.
  void compileNext();

  QList<QUrl> sources_;
  bool active_ = true;
  bool complete_ = false;
  qsizetype next_ = 0;
  QQmlComponent* compiling_ = nullptr;
};

}  // namespace tarnel
