// The VPN tab with 10,000 devices against the same tab with 10: the time from a rebuild of the
// controller to the next frame on screen (after a status change and after a new device list),
// and the time per frame while the device list scrolls. Headless, software renderer.
//   tarnel-bench-vpn-tab [FRAMES]   (default 200 scroll frames, 40 rebuilds)
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "vpn_tab_fixture.h"

using namespace tarnel;

namespace {

QList<MeshDevice> devices(int count) {
  static const char* const systems[] = {"linux", "macOS", "iOS", "windows", "android"};
  QList<MeshDevice> list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    list.append(MeshDevice(QStringLiteral("n%1").arg(i), QStringLiteral("device-%1").arg(i),
                           QStringLiteral("100.%1.%2.%3").arg(64 + i / 65536 % 64).arg(i / 256 % 256).arg(i % 256),
                           QStringLiteral("device-%1.mesh.internal").arg(i), i % 3 != 0, i % 4 == 0,
                           QString::fromLatin1(systems[i % 5]), QStringLiteral("1.0"), currentInstant()));
  }
  return list;
}

struct Stats {
  double median = 0, p95 = 0;
};

Stats stats(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return {};
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

// Runs `change`, then waits for the frame that shows it; the milliseconds in between.
template <typename Change>
double untilNextFrame(QQuickWindow* window, Change change) {
  QEventLoop loop;
  const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                                           Qt::QueuedConnection);
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);  // a change that draws nothing new
  QElapsedTimer timer;
  timer.start();
  change();
  window->update();
  loop.exec();
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  QObject::disconnect(connection);
  return ms;
}

struct Result {
  int devices;
  Stats status, list, scroll;
};

Result measure(int count, int frames, int rebuilds) {
  MeshHomePageState state;
  TestPeer::showTab(state);
  TestPeer::meshIP(state) = QStringLiteral("100.64.0.1");
  QList<MeshDevice> network = devices(count);
  TestPeer::devices(state) = network;
  test::VpnTabWindow tab(state, {1100, 760});
  QQuickWindow* window = tab.window();
  tab.settle(200);

  std::vector<double> status, list, scroll;
  for (int i = 0; i < rebuilds; ++i) {
    status.push_back(untilNextFrame(window, [&] {
      TestPeer::statusText(state) = QStringLiteral("Conectando VPN... %1").arg(i);
      state.rebuild();
    }));
  }
  for (int i = 0; i < rebuilds; ++i) {
    // A refresh: a new list in which one device came online.
    network[i % network.size()] = network[i % network.size()].withOnline(!network[i % network.size()].online());
    list.push_back(untilNextFrame(window, [&] {
      TestPeer::devices(state) = network;
      state.rebuild();
    }));
  }
  QQuickItem* view = tab.item(QStringLiteral("deviceList"));
  const double top = view->property("contentY").toDouble();
  const double end = view->property("contentHeight").toDouble() + view->property("originY").toDouble() -
                     view->height();
  for (int i = 1; i <= frames; ++i) {
    const double y = std::min(end, top + 24.0 * i);
    scroll.push_back(untilNextFrame(window, [&] { view->setProperty("contentY", y); }));
  }
  return {count, stats(status), stats(list), stats(scroll)};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  const int rebuilds = 40;
  L::setLang(AppLang::es);
  Theme::instance()->setBlendDuration(0);

  const Result small = measure(10, frames, rebuilds);
  const Result large = measure(10000, frames, rebuilds);
  std::printf("VPN tab, 1100x760, software renderer: %d rebuilds, %d scroll frames (ms, median / p95)\n",
              rebuilds, frames);
  std::printf("  %-28s %16s %16s %8s\n", "", "10 devices", "10,000 devices", "ratio");
  const auto row = [](const char* name, Stats a, Stats b) {
    std::printf("  %-28s %7.2f / %6.2f %7.2f / %6.2f %8.2f\n", name, a.median, a.p95, b.median, b.p95,
                a.median > 0 ? b.median / a.median : 0.0);
  };
  row("rebuild, status changed", small.status, large.status);
  row("rebuild, new device list", small.list, large.list);
  row("frame while scrolling", small.scroll, large.scroll);
  return 0;
}
