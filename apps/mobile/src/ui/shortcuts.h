// The main screen's keyboard shortcuts: the keys of each command, the tooltip that names them
// beside the control that does the same, and the window close that one of them asks for.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace tarnel {

class Shortcuts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QStringList refresh MEMBER refresh_ CONSTANT)
  // The VPN, Cuentas and Ajustes tabs, in the order of the navigation.
  Q_PROPERTY(QStringList tabs MEMBER tabs_ CONSTANT)
  Q_PROPERTY(QString find MEMBER find_ CONSTANT)
  Q_PROPERTY(QString copySsh MEMBER copySsh_ CONSTANT)
  Q_PROPERTY(QString close MEMBER close_ CONSTANT)

 public:
  Shortcuts() = default;

  // "Actualizar (F5, Ctrl+R)": a control's tooltip with the keys that do the same.
  Q_INVOKABLE static QString hint(const QString& label, const QStringList& keys);
  // Closes the main window as its close button does. Where the view is embedded in the
  // host's own window, that window is the one closed.
  Q_INVOKABLE static void closeWindow(QWindow* window);

 private:
  QStringList refresh_{QStringLiteral("F5"), QStringLiteral("Ctrl+R")};
  QStringList tabs_{QStringLiteral("Ctrl+1"), QStringLiteral("Ctrl+2"), QStringLiteral("Ctrl+3")};
  QString find_ = QStringLiteral("Ctrl+F");
  QString copySsh_ = QStringLiteral("Ctrl+Shift+C");
  QString close_ = QStringLiteral("Ctrl+Q");
};

}  // namespace tarnel
