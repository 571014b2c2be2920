// The device list reload through the real account client, against a loopback HTTPS server
// with canned node lists.
#include <QSignalSpy>
#include <QTest>

#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "support/tls_test_server.h"
#include "support/test_peer.h"

namespace tarnel {

using testing::TlsTestServer;

class RefreshTest : public QObject {
  Q_OBJECT

  testing::CertificateFactory factory_;
  testing::TestKey key_;
  std::unique_ptr<TlsTestServer> server_;
  std::unique_ptr<MeshHomePageState> state_;

  void serve(int status, const QByteArray& body) {
    server_->setResponder([status, body](const QByteArray&) {
      return TlsTestServer::response(status, status == 200 ? "OK" : "Error", body);
    });
  }

 private slots:
  void initTestCase() {
    L::setLang(AppLang::es);
    key_ = factory_.makeKey(testing::KeyType::Ec);
    server_ = std::make_unique<TlsTestServer>(key_, factory_.selfSigned(key_));
  }

  void init() {
    state_ = std::make_unique<MeshHomePageState>();
    state_->setAccountServiceUrl(QStringLiteral("https://127.0.0.1:%1").arg(server_->port()));
    // The pin setting is read trimmed.
    state_->tlsPinController()->setText(QStringLiteral("  ") + key_.pin + QStringLiteral("\n"));
    state_->attach();
    TestPeer::sessionToken(*state_) = QStringLiteral("tok-7");
  }
  void cleanup() { state_.reset(); }

  void replacesTheDeviceList() {
    serve(200, R"({"data":[{"ID":"n1","Hostname":"laptop","IPAddress":"100.64.0.2"},5,
                           {"id":"n2","name":"nas","ip":"100.64.0.3"}]})");
    TestPeer::devices(*state_) = {};
    QCoro::waitFor(state_->refresh());

    QCOMPARE(state_->deviceCount(), 3);
    QCOMPARE(state_->devices()[0].name(), QStringLiteral("laptop"));
    QCOMPARE(state_->devices()[1].id(), QStringLiteral("-"));  // not an object: placeholders
    QCOMPARE(state_->devices()[2].ip(), QStringLiteral("100.64.0.3"));
    QCOMPARE(state_->statusText(), QStringLiteral("Control conectado"));
    QVERIFY(!state_->busy());
    QVERIFY(server_->requests().last().contains("authorization: Bearer tok-7\r\n"));
    QVERIFY(server_->requests().last().startsWith("GET /api/v1/account/nodes "));
  }

  // A reload whose answer is the last one's keeps the list: the same records (not a copy), and
  // no rebuild but the action's own (busy, then not). The rows' last-seen texts are now told
  // against the time of this reload (none of these has one to change).
  void theSameAnswerAgainChangesNothing() {
    serve(200, R"({"data":[{"id":"n1","name":"laptop","ip":"100.64.0.2"},{"id":"n2","name":"nas","ip":"100.64.0.3"}]})");
    DeviceListModel* rows = state_->visibleDeviceModel();
    QCoro::waitFor(state_->refresh());
    const QList<MeshDevice> first = state_->devices();
    QSignalSpy rebuilds(state_.get(), &MeshHomePageState::changed);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changedRows(rows, &QAbstractItemModel::dataChanged);
    const Instant textsAt = rows->lastSeenAt();
    QCoro::waitFor(state_->refresh());
    QVERIFY(state_->devices().isSharedWith(first));
    QCOMPARE(rebuilds.count(), 2);
    QCOMPARE(inserted.count() + removed.count() + changedRows.count(), 0);
    QVERIFY(rows->lastSeenAt() > textsAt);
  }

  void keepsTheStatusLineWhileConnected() {
    serve(200, R"({"data":[]})");
    TestPeer::vpnConnected(*state_) = true;
    TestPeer::statusText(*state_) = QStringLiteral("VPN activa");
    QCoro::waitFor(state_->refresh());
    QCOMPARE(state_->statusText(), QStringLiteral("VPN activa"));
    QCOMPARE(state_->deviceCount(), 0);
  }

  void failureIsQuietOnlyWhileDevicesAreShown() {
    serve(200, R"({"data":[{"id":"n1","name":"laptop","ip":"100.64.0.2"}]})");
    QCoro::waitFor(state_->refresh());
    QCOMPARE(state_->deviceCount(), 1);

    QSignalSpy toasts(state_->toast(), &ToastQueue::shown);
    serve(503, R"({"error":"maintenance"})");
    const Instant textsAt = state_->visibleDeviceModel()->lastSeenAt();
    QCoro::waitFor(state_->refresh());
    QCOMPARE(state_->deviceCount(), 1);  // the usable list stays
    QVERIFY(state_->visibleDeviceModel()->lastSeenAt() > textsAt);  // and its times still age
    QCOMPARE(state_->statusText(), QStringLiteral("Control conectado"));
    QCOMPARE(toasts.count(), 0);

    TestPeer::devices(*state_) = {};
    QCoro::waitFor(state_->refresh());
    QCOMPARE(state_->statusText(), humanErrorOfLastFailure());
    QCOMPARE(toasts.count(), 1);
    QVERIFY(!state_->busy());
  }

  // The title bar's refresh: the user asked, so a failure is reported with devices listed.
  void failureOfTheUsersRefreshIsReported() {
    serve(200, R"({"data":[{"id":"n1","name":"laptop","ip":"100.64.0.2"}]})");
    QCoro::waitFor(state_->refresh());
    QSignalSpy toasts(state_->toast(), &ToastQueue::shown);
    serve(503, R"({"error":"maintenance"})");

    state_->refreshNow();
    QVERIFY(QTest::qWaitFor([&] { return !state_->busy() && toasts.count() > 0; }, 30000));
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.first().first().toString(), humanErrorOfLastFailure());
    QCOMPARE(state_->deviceCount(), 1);
  }

 private:
  // What the account client makes of the 503 answer, as the user sees it. (QCoro::waitFor
  // never returns for a task that throws, so the error is caught inside a coroutine.)
  QString humanErrorOfLastFailure() {
    auto text = [](AccountApiClient api) -> QCoro::Task<QString> {
      try {
        co_await api.nodes(QStringLiteral("tok-7"));
      } catch (...) {
        co_return MeshHomePageState::humanError(std::current_exception());
      }
      co_return QString();
    };
    return QCoro::waitFor(text(state_->accountApi()));
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::RefreshTest)
#include "refresh_test.moc"
