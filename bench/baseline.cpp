// The benchmark baseline: what an empty Qt Quick window of the app's size costs, started like
// `tarnel` and reporting its first frame with the same marker line.
#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

#include "renderer.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  tarnel::engine::chooseRenderer();
  QQuickWindow window;
  window.resize(1100, 760);
  window.setTitle(QStringLiteral("Tarnel baseline"));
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
