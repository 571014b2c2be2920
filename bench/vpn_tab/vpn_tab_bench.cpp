// The VPN tab with 10,000 devices against the same tab with 10: the time from a rebuild of the
// controller to the next frame on screen (after a status change, after an action began or ended,
// after a new device list, and with the list scrolled down after one device added, removed or renamed), the first load of
// the rows, the time per frame while the device list scrolls, and the cost of a keystroke in
// the device search. The platform's update timer is off (QT_QPA_UPDATE_IDLE_TIME=0), so that
// a frame is drawn as soon as it is asked for.
//   tarnel-bench-vpn-tab [FRAMES] [software|opengl]
// (default 200 scroll frames, 40 rebuilds, software renderer headless; opengl needs a display)
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/generated_network.h"
#include "vpn_tab_fixture.h"

using namespace tarnel;

namespace {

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
  Stats status, busy, list, added, removed, renamed, scroll;
  double firstLoad = 0, firstLoadToFrame = 0;
};

// The first device row at the top of the view.
int topRow(QQuickItem* view) {
  int index = -1;
  QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 10.0),
                            Q_ARG(qreal, view->property("contentY").toDouble() + 1.0));
  return index;
}

Result measure(int count, int frames, int rebuilds) {
  MeshHomePageState state;
  TestPeer::showTab(state);
  TestPeer::meshIP(state) = QStringLiteral("100.64.0.1");
  QList<MeshDevice> network = test::generatedNetwork(count);
  TestPeer::devices(state) = network;
  test::VpnTabWindow tab(state, {1100, 760});
  QQuickWindow* window = tab.window();
  tab.settle(200);

  std::vector<double> status, busy, list, scroll;
  for (int i = 0; i < rebuilds; ++i) {
    status.push_back(untilNextFrame(window, [&] {
      TestPeer::statusText(state) = QStringLiteral("Conectando VPN... %1").arg(i);
      state.rebuild();
    }));
  }
  for (int i = 0; i < rebuilds; ++i) {
    // An action begins or ends, as a quiet reload does twice.
    busy.push_back(untilNextFrame(window, [&] {
      TestPeer::busy(state) = i % 2 == 0;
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

  // Scrolled into the list: a device comes, goes or is renamed above the rows on screen.
  Result result{count, stats(status), stats(busy), stats(list), {}, {}, {}, {}};
  std::vector<double> added, removed, renamed;
  view->setProperty("contentY", top + std::min(4000.0, view->property("contentHeight").toDouble() / 2));
  tab.settle();
  const int shownRow = topRow(view);
  const int above = std::max(1, std::min(shownRow - 10, static_cast<int>(network.size()) - 1));
  for (int i = 0; i < rebuilds; ++i) {
    network.insert(above, MeshDevice(QStringLiteral("new%1").arg(i), QStringLiteral("new device"),
                                     QStringLiteral("100.127.255.%1").arg(i + 1), QStringLiteral("-"),
                                     true, true, QStringLiteral("linux"), {}, currentInstant()));
    added.push_back(untilNextFrame(window, [&] {
      TestPeer::devices(state) = network;
      state.rebuild();
    }));
    network.removeAt(above);
    removed.push_back(untilNextFrame(window, [&] {
      TestPeer::devices(state) = network;
      state.rebuild();
    }));
    const MeshDevice& old = network[above];
    network[above] = MeshDevice(old.id(), old.name() + QStringLiteral(" (%1)").arg(i), old.ip(), old.dnsName(),
                                old.approved(), old.online(), old.os(), old.osVersion(), old.lastSeen());
    renamed.push_back(untilNextFrame(window, [&] {
      TestPeer::devices(state) = network;
      state.rebuild();
    }));
  }
  result.added = stats(added);
  result.removed = stats(removed);
  result.renamed = stats(renamed);

  // The first load: from no devices to all of them (medians of the rebuild alone and to the frame).
  std::vector<double> load, loadToFrame;
  for (int i = 0; i < std::min(rebuilds, 10); ++i) {
    TestPeer::devices(state) = {};
    state.rebuild();
    tab.settle(0);
    TestPeer::devices(state) = network;
    QElapsedTimer timer;
    loadToFrame.push_back(untilNextFrame(window, [&] {
      timer.start();
      state.rebuild();
      load.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }));
  }
  result.firstLoad = stats(load).median;
  result.firstLoadToFrame = stats(loadToFrame).median;
  view->setProperty("contentY", top);
  tab.settle();
  const double end = view->property("contentHeight").toDouble() + view->property("originY").toDouble() -
                     view->height();
  for (int i = 1; i <= frames; ++i) {
    const double y = std::min(end, top + 24.0 * i);
    scroll.push_back(untilNextFrame(window, [&] { view->setProperty("contentY", y); }));
  }
  result.scroll = stats(scroll);
  return result;
}

// Typing into the device search a letter at a time, then erasing it again. Per keystroke: the
// filtering (from the key to the query set and the rows filtered, as the list sees them) and
// the time until the next frame shows the result.
struct Typing {
  Stats filter, frame;
};

Typing measureTyping(int count) {
  MeshHomePageState state;
  TestPeer::showTab(state);
  TestPeer::devices(state) = test::generatedNetwork(count);
  test::VpnTabWindow tab(state, {1100, 760});
  QQuickWindow* window = tab.window();
  tab.settle(200);
  tab.item(QStringLiteral("deviceSearchField"))->forceActiveFocus();

  std::vector<double> filter, frame;
  const auto keystroke = [&](auto press) {
    QElapsedTimer timer;
    frame.push_back(untilNextFrame(window, [&] {
      timer.start();
      press();
      filter.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }));
  };
  // A name narrowed to one device, an address to 16, a system that a fifth of them run.
  for (const char* query : {"device-4242", "100.64.39.", "windows"}) {
    for (const char* c = query; *c != 0; ++c) keystroke([&] { QTest::keyClick(window, *c); });
    for (const char* c = query; *c != 0; ++c) keystroke([&] { QTest::keyClick(window, Qt::Key_Backspace); });
  }
  return {stats(filter), stats(frame)};
}

}  // namespace

int main(int argc, char** argv) {
  const bool opengl = argc > 2 && std::strcmp(argv[2], "opengl") == 0;
  if (!opengl) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
  }
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  QGuiApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  const int rebuilds = 40;
  L::setLang(AppLang::es);
  Theme::instance()->setBlendDuration(0);

  const Result small = measure(10, frames, rebuilds);
  const Result large = measure(10000, frames, rebuilds);
  std::printf("VPN tab, 1100x760, %s renderer: %d rebuilds, %d scroll frames (ms, median / p95)\n",
              opengl ? "OpenGL" : "software", rebuilds, frames);
  std::printf("  %-28s %16s %16s %8s\n", "", "10 devices", "10,000 devices", "ratio");
  const auto row = [](const char* name, Stats a, Stats b) {
    std::printf("  %-28s %7.2f / %6.2f %7.2f / %6.2f %8.2f\n", name, a.median, a.p95, b.median, b.p95,
                a.median > 0 ? b.median / a.median : 0.0);
  };
  row("rebuild, status changed", small.status, large.status);
  row("rebuild, busy on/off", small.busy, large.busy);
  row("rebuild, new device list", small.list, large.list);
  row("one device added, scrolled", small.added, large.added);
  row("one device removed, scrolled", small.removed, large.removed);
  row("one device renamed, scrolled", small.renamed, large.renamed);
  row("frame while scrolling", small.scroll, large.scroll);
  row("first load, rebuild alone", Stats{small.firstLoad, small.firstLoad}, Stats{large.firstLoad, large.firstLoad});
  row("first load, to the frame", Stats{small.firstLoadToFrame, small.firstLoadToFrame},
      Stats{large.firstLoadToFrame, large.firstLoadToFrame});
  const Typing smallTyping = measureTyping(10);
  const Typing largeTyping = measureTyping(10000);
  row("search keystroke, filtering", smallTyping.filter, largeTyping.filter);
  row("search keystroke, to frame", smallTyping.frame, largeTyping.frame);
  std::printf("  (the filtering of 10,000 devices should take at most 5 ms a keystroke)\n");
  return 0;
}
