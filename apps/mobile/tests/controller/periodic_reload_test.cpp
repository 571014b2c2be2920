// The quiet device-list reload: its turns, skipped turns, nothing while hidden, one at once on
// return after an absence, and the controller's use of it against a loopback server.
#include <QTest>
#include <chrono>

#include "controller/home_controller.h"
#include "controller/periodic_reload.h"
#include "l10n/l10n.h"
#include "support/tls_test_server.h"
#include "support/test_peer.h"

namespace tarnel {

using namespace std::chrono_literals;
using testing::TlsTestServer;

namespace {

// A reload whose clock the test moves, with counts of the reloads it ran.
struct Fixture {
  std::chrono::steady_clock::time_point now{};
  bool can = true;
  int reloads = 0;
  PeriodicReload reload;

  explicit Fixture(std::chrono::milliseconds interval)
      : reload(interval, [this] { return can; }, [this] { ++reloads; }, nullptr,
               [this] { return now; }) {}
};

}  // namespace

class PeriodicReloadTest : public QObject {
  Q_OBJECT

 private slots:
  void reloadsEveryIntervalWhileShown() {
    Fixture fx(20ms);
    QTest::qWait(60);
    QCOMPARE(fx.reloads, 0);  // hidden until shown
    fx.reload.setWindowShown(true);
    QCOMPARE(fx.reloads, 0);  // the first turn is an interval away
    QTRY_VERIFY_WITH_TIMEOUT(fx.reloads >= 3, 30000);
  }

  void skipsATurnThatCannotRun() {
    Fixture fx(20ms);
    fx.can = false;
    fx.reload.setWindowShown(true);
    QTest::qWait(100);  // several turns, all skipped
    QCOMPARE(fx.reloads, 0);
    fx.can = true;
    QTRY_VERIFY_WITH_TIMEOUT(fx.reloads >= 1, 30000);
  }

  void nothingWhileHidden() {
    Fixture fx(20ms);
    fx.reload.setWindowShown(true);
    QTRY_VERIFY_WITH_TIMEOUT(fx.reloads >= 1, 30000);
    fx.reload.setWindowShown(false);
    const int before = fx.reloads;
    QTest::qWait(100);
    QCOMPARE(fx.reloads, before);
  }

  void returnAfterAnAbsence_data() {
    QTest::addColumn<int>("awaySeconds");
    QTest::addColumn<int>("reloadsAtOnce");
    QTest::newRow("back after 5 s") << 5 << 0;
    QTest::newRow("back after 30 s") << 30 << 1;
    QTest::newRow("back after 10 min") << 600 << 1;
  }
  void returnAfterAnAbsence() {
    QFETCH(int, awaySeconds);
    QFETCH(int, reloadsAtOnce);
    Fixture fx(30s);
    fx.reload.setWindowShown(true);
    fx.reload.setWindowShown(false);
    fx.now += std::chrono::seconds(awaySeconds);
    fx.reload.setWindowShown(true);
    QCOMPARE(fx.reloads, reloadsAtOnce);
  }

  void stoppedForGood() {
    Fixture fx(20ms);
    fx.reload.setWindowShown(true);
    fx.reload.stop();
    fx.now += 1h;
    fx.reload.setWindowShown(false);
    fx.reload.setWindowShown(true);
    QTest::qWait(100);
    QCOMPARE(fx.reloads, 0);
  }

  // The controller's reload is its quiet refresh: the list is replaced, while shown only.
  void controllerReloadsTheDeviceListWhileShown() {
    L::setLang(AppLang::es);
    testing::CertificateFactory factory;
    const testing::TestKey key = factory.makeKey(testing::KeyType::Ec);
    TlsTestServer server(key, factory.selfSigned(key));
    server.setResponder([](const QByteArray&) {
      return TlsTestServer::response(200, "OK", R"({"data":[{"id":"n1","name":"nas","ip":"100.64.0.3"}]})");
    });
    MeshHomePageState state;
    Timings timings;
    timings.deviceReload = 30ms;
    state.setTimings(timings);
    state.setAccountServiceUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
    state.tlsPinController()->setText(key.pin);
    state.attach();
    TestPeer::sessionToken(state) = QStringLiteral("tok-7");
    auto nodeRequests = [&] {
      int n = 0;
      for (const QByteArray& request : server.requests()) n += request.startsWith("GET /api/v1/account/nodes ");
      return n;
    };

    QTest::qWait(100);
    QCOMPARE(nodeRequests(), 0);  // the window was never shown
    state.setWindowShown(true);
    QTRY_VERIFY_WITH_TIMEOUT(nodeRequests() >= 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(state.deviceCount(), 1, 30000);
    state.setWindowShown(false);
    QTRY_VERIFY_WITH_TIMEOUT(!state.busy(), 30000);
    const int whileShown = nodeRequests();
    QTest::qWait(150);
    QCOMPARE(nodeRequests(), whileShown);
    state.detach();
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::PeriodicReloadTest)
#include "periodic_reload_test.moc"
