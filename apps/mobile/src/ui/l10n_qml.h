// The interface texts for QML: `L.t("Spanish source text")`, `L.f(key, [args])`. Texts are
// looked up when a binding is evaluated; the home page rebuilds its screens when `L.lang`
// changes, so that every text is looked up again.
#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnel {

class QmlTexts : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(L)
  QML_SINGLETON
  // 0 es, 1 ca, 2 en.
  Q_PROPERTY(int lang READ lang NOTIFY langChanged)

 public:
  static QmlTexts* instance();
  static QmlTexts* create(QQmlEngine*, QJSEngine*);

  int lang() const { return lang_; }
  Q_INVOKABLE QString t(const QString& key) const;
  Q_INVOKABLE QString f(const QString& key, const QStringList& args) const;
  // Takes up a language changed in C++ (the controller calls L::setLang, then rebuilds).
  Q_INVOKABLE void sync();

 signals:
  void langChanged();

 private:
  QmlTexts();
  int lang_;
};

}  // namespace tarnel
