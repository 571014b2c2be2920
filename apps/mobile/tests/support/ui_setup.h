// Where every UI test starts: the software renderer, which draws the same on every machine,
// and the Spanish texts, in C++ and in QML.
#pragma once

#include <QQuickWindow>

#include "l10n/l10n.h"
#include "ui/l10n_qml.h"

namespace tarnel::test {

inline void useSoftwareRenderer() {
  QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
}

inline void resetTexts() {
  L::setLang(AppLang::es);
  QmlTexts::instance()->sync();
}

}  // namespace tarnel::test
