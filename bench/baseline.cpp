// The benchmark baselines, started like `tarnel` and reporting their first frame with the same
// marker line, in a window of the app's size on the renderer the engine picks:
//   tarnel-bench-baseline            an empty Qt Quick window (the limit);
//   tarnel-bench-baseline controls   a minimal QML program showing a TextField and a Button
//                                    (what any Qt Quick Controls app pays).
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <cstring>
#include <memory>

#include "renderer.h"

namespace {

constexpr char kControls[] = R"(
import QtQuick
import QtQuick.Controls
Column {
    anchors.centerIn: parent
    spacing: 12
    TextField { placeholderText: "E-mail"; width: 300 }
    Button { text: "Sign in"; width: 300 }
}
)";

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  tarnel::engine::chooseRenderer();
  QQuickWindow window;
  window.resize(1100, 760);
  window.setTitle(QStringLiteral("Tarnel baseline"));

  std::unique_ptr<QQmlEngine> engine;
  if (argc > 1 && std::strcmp(argv[1], "controls") == 0) {
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData(kControls, QUrl(QStringLiteral("qrc:/baseline.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.beginCreate(engine->rootContext()));
    if (root == nullptr) {
      std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
      return 1;
    }
    root->setParent(window.contentItem());
    root->setParentItem(window.contentItem());
    component.completeCreate();
  }

  bool reported = false;
  // frameSwapped comes from the render thread; the queued connection brings it back here.
  QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window,
      [&reported] {
        if (reported) return;
        reported = true;
        std::fputs("tarnel: first frame\n", stderr);
        std::fflush(stderr);
      },
      Qt::QueuedConnection);
  window.show();
  return QGuiApplication::exec();
}
