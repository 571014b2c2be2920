// The start hook, the bootstrap, the status poll and the one automatic connection, on a real
// event loop, with the other concerns' operations stood in for by a subclass.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QCoroTask>

#include "gate.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "tarnel/channels/method_channel.h"
#include "support/test_messenger.h"
#include "support/test_peer.h"

using namespace std::chrono_literals;

namespace tarnel {

// The controller with its collaborators recorded: consent and the account check wait at gates.
class RecordingController : public MeshHomePageState {
 public:
  // The answers of the gated operations. They are read when a gate lets its coroutine through, so
  // a test sets them before that.
  bool storedConsent = false;
  bool storedAccount = false;
  bool autoConnectPreference = false;
  testing::Gate consentGate;
  testing::Gate accountGate;

  int drains = 0;
  int statusCalls = 0;
  int connects = 0;
  QStringList links;
  QElapsedTimer sinceAccountCheck;  // started when the account check ends
  // Stays -1 until the first connectVPN(), the one call that sets it.
  qint64 connectedAfterMs = -1;

  QCoro::Task<bool> readConsent() override {
    co_await consentGate.wait();
    co_return storedConsent;
  }
  QCoro::Task<> initializeAccount(bool) override {
    co_await accountGate.wait();
    // Without a stored account the profile stays unset, but the check still ends: loading clears
    // and the clock starts, as for a signed-in user.
    if (storedAccount)
      TestPeer::account(*this) = AccountProfile{QStringLiteral("a1"), QStringLiteral("a@x.test"), {}};
    setAutoConnect(autoConnectPreference);
    TestPeer::loading(*this) = false;
    sinceAccountCheck.start();
    // TestPeer hands out references to the fields, so writing through them announces nothing by
    // itself.
    rebuild();
  }
  QCoro::Task<> vpnStatus() override {
    ++statusCalls;
    co_return;
  }
  QCoro::Task<> connectVPN() override {
    // The post-increment makes the comparison true for the first call alone, so a later connection
    // does not overwrite the measured delay.
    if (connects++ == 0) connectedAfterMs = sinceAccountCheck.elapsed();
    co_return;
  }
  QCoro::Task<> drainPendingDeepLink() override {
    ++drains;
    co_return;
  }
  QCoro::Task<> handleDeepLink(QString link) override {
    links << link;
    co_return;
  }
};

// Each test calls attach() itself, after it has set the stored answers, the gates and the timings.
// Open gates let the start-up run through; shut ones stop it at the consent read or the account
// check, where its state can be examined.
class StartupTest : public QObject {
  Q_OBJECT

 private:
  // Declared before state_ and reset after it, because the controller holds on to the messenger's
  // application side.
  std::unique_ptr<testing::TestMessenger> messenger_;
  std::unique_ptr<RecordingController> state_;

  // The poll and the connection timer are short enough to watch within a test, while the 5 s
  // action limit lies far beyond the time a test holds run() open.
  Timings fastTimings() const {
    Timings timings;
    timings.statusPoll = 40ms;
    timings.autoConnect = 30ms;
    timings.actionLimit = 5s;
    return timings;
  }

  // Calls the application's navigation channel from the native side and waits for the answer.
  channels::MethodResponse navigate(const std::string& method, channels::EncodableValue args = {}) {
    channels::MethodChannel nav(messenger_->native(), kNavChannel);
    std::optional<channels::MethodResponse> response;
    nav.invokeMethod(method, args, [&](channels::MethodResponse r) { response = std::move(r); });
    // The answer may come after invokeMethod() has returned, so the loop is spun for up to 2 s.
    // With no answer the caller gets MethodNotImplemented, which fails its check for
    // MethodSuccess.
    if (!QTest::qWaitFor([&] { return response.has_value(); }, 2000)) return channels::MethodNotImplemented{};
    return *response;
  }

 private slots:
  void init() {
    L::setLang(AppLang::es);
    messenger_ = std::make_unique<testing::TestMessenger>();
    state_ = std::make_unique<RecordingController>();
    state_->setMessenger(&messenger_->app());
    state_->setTimings(fastTimings());
  }
  void cleanup() {
    state_.reset();
    messenger_.reset();
  }

  void constructionDefaults() {
    // init() has chosen Spanish. The default texts are taken at construction, so the language
    // changes before the controller is built.
    L::setLang(AppLang::en);
    MeshHomePageState fresh;
    QCOMPARE(fresh.statusText(), QStringLiteral("Ready to connect"));
    QCOMPARE(fresh.vpnDebug(), QStringLiteral("No VPN diagnostics"));
    QCOMPARE(fresh.sshUserController()->text(), QStringLiteral("meshop"));
    QVERIFY(fresh.controlServerController()->text().endsWith(QStringLiteral(":50051")));
    QVERIFY(fresh.tlsPinController()->text().startsWith(QStringLiteral("sha256:")));
    // "sha256:" is 7 characters, and a SHA-256 digest of 32 bytes takes 64 hexadecimal digits.
    QCOMPARE(fresh.tlsPinController()->text().size(), 7 + 64);
    QCOMPARE(fresh.meshIP(), QStringLiteral("-"));
    QVERIFY(fresh.loading());
    QVERIFY(fresh.consentLoading());
    QVERIFY(!fresh.busy());
    QCOMPARE(fresh.tabIndex(), 0);
    QVERIFY(fresh.accountServiceUrl().startsWith(QStringLiteral("https://")));
    QCOMPARE(fresh.accountApi().baseUrl(), fresh.accountServiceUrl());
  }

  void startHookOrder() {
    state_->storedConsent = true;
    state_->storedAccount = true;
    Timings timings = fastTimings();
    timings.statusPoll = 1h;  // only the bootstrap's own status call counts here
    state_->setTimings(timings);
    state_->attach();

    // The loop has not run since attach(), so the pending link was drained within that call, ahead
    // of the consent read.
    QCOMPARE(state_->drains, 1);
    QCOMPARE(state_->meshIP(), QStringLiteral("-"));
    QCOMPARE(state_->deviceCount(), 0);
    QVERIFY(state_->loading());
    QVERIFY(state_->consentLoading());

    // The navigation handler is there from the start.
    QVERIFY(std::holds_alternative<channels::MethodSuccess>(navigate("openAccounts")));
    QCOMPARE(state_->tabIndex(), 1);
    QVERIFY(std::holds_alternative<channels::MethodSuccess>(navigate("openSettings")));
    QCOMPARE(state_->tabIndex(), 2);
    QVERIFY(std::holds_alternative<channels::MethodSuccess>(
        navigate("deepLink", channels::EncodableValue("tarnel://connect?callback=brinx1://x"))));
    // A call without an argument still reaches handleDeepLink(), as an empty link, so two entries
    // are expected.
    QVERIFY(std::holds_alternative<channels::MethodSuccess>(navigate("deepLink")));
    QCOMPARE(state_->links, (QStringList{QStringLiteral("tarnel://connect?callback=brinx1://x"), QString()}));
    // An unknown method is also answered with success, and the tab stays at 2.
    QVERIFY(std::holds_alternative<channels::MethodSuccess>(navigate("somethingElse")));
    QCOMPARE(state_->tabIndex(), 2);

    // Consent is read first; loading lasts until the account check ends.
    state_->consentGate.open();
    QTRY_VERIFY(!state_->consentLoading());
    QVERIFY(state_->consentAccepted());
    QVERIFY(state_->loading());
    // Consent alone does not start a status call; that waits for the account check.
    QCOMPARE(state_->statusCalls, 0);

    state_->accountGate.open();
    QTRY_VERIFY(!state_->loading());
    QCOMPARE(state_->statusCalls, 1);  // started by the bootstrap once signed in

    // Attaching again starts nothing twice.
    state_->attach();
    QCOMPARE(state_->drains, 1);
  }

  void navigationAfterTheControllerIsGone() {
    // The start-up runs to its end first: a coroutine waiting at a gate of a deleted
    // controller would never end.
    state_->consentGate.open();
    state_->accountGate.open();
    state_->attach();
    QTRY_VERIFY(!state_->loading());
    state_.reset();
    // The messenger outlives the controller, and the native side still gets a success answer.
    QVERIFY(std::holds_alternative<channels::MethodSuccess>(navigate("openSettings")));
  }

  void removalDuringConsentReadStopsBootstrap() {
    state_->storedConsent = true;
    state_->attach();
    state_->detach();
    state_->consentGate.open();
    // Gives the resumed bootstrap time to go on, since the checks below are that nothing changed.
    QTest::qWait(20);
    // Both flags keep their starting values: after the removal the bootstrap stores nothing of
    // what it read.
    QVERIFY(state_->consentLoading());
    QVERIFY(state_->loading());
    QVERIFY(state_->sshUserController()->released());
  }

  void statusPollSkippedWhileBusy() {
    state_->consentGate.open();
    state_->accountGate.open();
    state_->attach();
    QCOMPARE(state_->statusCalls, 0);  // signed out: no status call by the bootstrap
    // Two calls show that the poll repeats and is not a single delayed call.
    QTRY_VERIFY_WITH_TIMEOUT(state_->statusCalls >= 2, 2000);

    testing::Gate gate;
    auto running = state_->run([&]() -> QCoro::Task<> { co_await gate.wait(); });
    // Read after run() has set busy, with no turn of the event loop in between, so no poll can
    // slip in before the count is taken.
    const int whileBusy = state_->statusCalls;
    QTest::qWait(200);  // five poll periods
    QCOMPARE(state_->statusCalls, whileBusy);

    gate.open();
    QCoro::waitFor(std::move(running));
    QTRY_VERIFY_WITH_TIMEOUT(state_->statusCalls > whileBusy, 2000);

    state_->detach();
    const int afterRemoval = state_->statusCalls;
    // Three poll periods of 40 ms without a call show that detach() stopped the poll.
    QTest::qWait(120);
    QCOMPARE(state_->statusCalls, afterRemoval);
  }

  // The first row meets all conditions and each other row breaks exactly one. The last column is
  // the count after the start-up's own timer; the later timer at the end of the test has its own
  // expectation.
  void automaticConnection_data() {
    QTest::addColumn<bool>("consent");
    QTest::addColumn<bool>("preference");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("busyAtTimer");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("connects");
    QTest::newRow("all conditions hold") << true << true << true << false << false << 1;
    QTest::newRow("consent not accepted") << false << true << true << false << false << 0;
    QTest::newRow("preference off") << true << false << true << false << false << 0;
    QTest::newRow("signed out") << true << true << false << false << false << 0;
    QTest::newRow("busy when the timer fires") << true << true << true << true << false << 0;
    QTest::newRow("already connected") << true << true << true << false << true << 0;
  }
  void automaticConnection() {
    QFETCH(bool, consent);
    QFETCH(bool, preference);
    QFETCH(bool, signedIn);
    QFETCH(bool, busyAtTimer);
    QFETCH(bool, connected);
    QFETCH(int, connects);

    state_->storedConsent = consent;
    state_->storedAccount = signedIn;
    state_->autoConnectPreference = preference;
    // The overridden vpnStatus() changes nothing, so this value lasts through the test.
    TestPeer::vpnConnected(*state_) = connected;
    // Consent passes while the account check still waits. That leaves a point at which run() can
    // make the controller busy before the start-up ends and its timer begins.
    state_->consentGate.open();
    state_->attach();

    testing::Gate gate;
    std::optional<QCoro::Task<>> running;
    if (busyAtTimer) running = state_->run([&]() -> QCoro::Task<> { co_await gate.wait(); });

    state_->accountGate.open();
    QTRY_VERIFY(!state_->loading());
    if (connects) {
      QTRY_COMPARE(state_->connects, 1);
      // Never at once: one timer length after the start-up has ended.
      QVERIFY(state_->connectedAfterMs >= fastTimings().autoConnect.count());
    }
    // Four timer lengths, 120 ms: enough for an unwanted connection, or a second one, to show up.
    QTest::qWait(4 * fastTimings().autoConnect.count());
    QCOMPARE(state_->connects, connects);

    // A later timer (a sign-in, an accepted consent) connects only if no attempt was made yet.
    gate.open();
    // The held action has to end first, or busy would stop the later timer as it stopped the
    // first.
    if (running) QCoro::waitFor(std::move(*running));
    state_->scheduleAutoConnect();
    QTest::qWait(100);
    // Preference and sign-in do not count for this direct call, so "preference off" and "signed
    // out" go from 0 to 1, as does the busy row now that it is free. "All conditions hold" stays
    // at 1 because its attempt was made; without consent, or already connected, the count stays 0.
    QCOMPARE(state_->connects, consent && !connected ? 1 : 0);
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::StartupTest)
#include "startup_test.moc"
