/*
 * Gives QML the L text functions through one shared object, with a copy of the language that shows
 * sync() whether it changed.
 */
#include "ui/l10n_qml.h"

#include <QJSEngine>

#include "l10n/l10n.h"

namespace tarnel {

QmlTexts::QmlTexts() : lang_(static_cast<int>(L::lang())) {}

QmlTexts* QmlTexts::instance() {
  static QmlTexts* texts = new QmlTexts;
  return texts;
}

QmlTexts* QmlTexts::create(QQmlEngine*, QJSEngine*) {
  QmlTexts* texts = instance();
  // Otherwise the QML engine could delete the object that instance() keeps handing out.
  QJSEngine::setObjectOwnership(texts, QJSEngine::CppOwnership);
  return texts;
}

QString QmlTexts::t(const QString& key) const { return L::t(key); }

QString QmlTexts::f(const QString& key, const QStringList& args) const { return L::f(key, args); }

void QmlTexts::sync() {
  const int now = static_cast<int>(L::lang());
  if (now == lang_) return;
  lang_ = now;
  emit langChanged();
}

}  // namespace tarnel
