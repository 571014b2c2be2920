// The benchmark baselines, started like `tarnel` and reporting their first frame with the same
// marker line, in a window of the app's size on the renderer the engine picks:
//   tarnel-bench-baseline            an empty Qt Quick window (the limit);
//   tarnel-bench-baseline controls   a minimal QML program showing a TextField and a Button
//                                    (what any Qt Quick Controls app pays);
//   tarnel-bench-baseline quick      the same field and button on Qt Quick's own items, with
//                                    no Controls (what the QML engine and text alone cost).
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

// The same screen drawn with Qt Quick's items only, as the app draws its own components.
constexpr char kQuick[] = R"(
import QtQuick
Column {
    anchors.centerIn: parent
    spacing: 12
    Rectangle {
        width: 300; height: 40; border.color: "gray"
        TextInput { id: input; anchors.fill: parent; anchors.margins: 8; focus: true }
        Text { anchors.fill: input; text: "E-mail"; color: "gray"; visible: !input.text }
    }
    Rectangle {
        width: 300; height: 40; color: area.pressed ? "darkgray" : "lightgray"
        Text { anchors.centerIn: parent; text: "Sign in" }
        MouseArea { id: area; anchors.fill: parent }
    }
}
)";

const char* programFor(int argc, char** argv) {
  if (argc < 2) return nullptr;
  if (std::strcmp(argv[1], "controls") == 0) return kControls;
  if (std::strcmp(argv[1], "quick") == 0) return kQuick;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  tarnel::engine::chooseRenderer();
  QQuickWindow window;
  window.resize(1100, 760);
  window.setTitle(QStringLiteral("Tarnel baseline"));

  std::unique_ptr<QQmlEngine> engine;
  if (const char* program = programFor(argc, argv)) {
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData(program, QUrl(QStringLiteral("qrc:/baseline.qml")));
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
