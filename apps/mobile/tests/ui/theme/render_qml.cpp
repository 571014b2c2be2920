// Renders a QML file of the app's module to PNG files, light and dark, with the software
// renderer: render_qml FILE.qml OUT_PREFIX [WIDTHxHEIGHT ...]
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "ui/theme.h"

namespace {

// Runs a local event loop for the given time, so rendering and posted events go on meanwhile,
// which a plain sleep would hold up.
void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any window exists, because Qt Quick reads the variable when it picks its scene
  // graph backend.
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: render_qml FILE.qml OUT_PREFIX [WIDTHxHEIGHT ...]\n");
    return 2;
  }
  QStringList sizes = args.mid(3);
  if (sizes.isEmpty()) sizes << QStringLiteral("1100x760");

  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  tarnel::Theme::instance()->setBlendDuration(0);
  for (const QString& size : sizes) {
    // "1100x760" gives "1100" and "760". A part that is absent or not a number becomes 0.
    const QStringList wh = size.split(u'x');
    for (const bool dark : {false, true}) {
      tarnel::Theme::instance()->setDark(dark, false);
      QQuickWindow window;
      window.resize(wh.value(0).toInt(), wh.value(1).toInt());
      QQmlComponent component(&engine, QUrl::fromLocalFile(args[1]));
      // Creation is split in two so that the item already has its parent in the window when
      // completeCreate() finishes the bindings and runs Component.onCompleted.
      auto* root = qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext()));
      if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
      }
      root->setParentItem(window.contentItem());
      component.completeCreate();
      root->setSize(window.size());
      window.show();
      settle(300);
      // With the prefix "home" and the default size, the two passes write home-light-1100x760.png
      // and then home-dark-1100x760.png.
      const QString out = QStringLiteral("%1-%2-%3.png").arg(args[2], dark ? "dark" : "light", size);
      if (!window.grabWindow().save(out)) return 1;
      std::printf("%s\n", qPrintable(out));
      delete root;
    }
  }
  return 0;
}
