// The application's side of the native VPN channel and of connect links, against a native side
// of the test's own on a real event loop.
#include <QClipboard>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "l10n/l10n.h"
#include "support/native_side.h"
#include "vpn_peer.h"

using namespace std::chrono_literals;
using tarnel::channels::EncodableMap;
using tarnel::channels::EncodableValue;
using tarnel::channels::MethodError;
using tarnel::channels::MethodNotImplemented;
using tarnel::channels::MethodSuccess;

namespace tarnel {

namespace {

// Wraps both sides of each pair, so {"status", "connected"} becomes an entry with an
// EncodableValue key, the form in which the tests hand replies to the native side.
EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
  EncodableMap m;
  for (const auto& [key, value] : entries) m.emplace(EncodableValue(key), value);
  return m;
}

const QString kMissingNative = QStringLiteral("VPN nativa no incluida en esta build");
const QString kWindowsService =
    QStringLiteral("En Windows, la VPN la lleva el servicio tarnel (tarnel install)");
const QString kCallbackLink = QStringLiteral("tarnel://connect?callback=brinx1%3A%2F%2Fback%2F7");

}  // namespace

// Each test scripts the native side by filling native_->answers under a method name, runs a
// controller coroutine to its end and then compares the visible state. A method with no entry
// behaves as if no handler existed. Calls are recorded by name in native_->calls and URLs in
// native_->opened, so tests can also prove that nothing was sent.
class VpnChannelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::TestMessenger> messenger_;
  std::unique_ptr<testing::NativeSide> native_;
  std::unique_ptr<MeshHomePageState> state_;

  // Puts the controller where a connect link is acted on: an account is present and neither
  // start-up check is running. The link tests then undo one of these conditions at a time.
  void signIn() {
    TestPeer::account(*state_) = AccountProfile{QStringLiteral("a1"), QStringLiteral("a@x.test"), {}};
    TestPeer::loading(*state_) = false;
    TestPeer::consentLoading(*state_) = false;
  }

 private slots:
  void initTestCase() { L::setLang(AppLang::es); }

  void init() {
    // The native side is attached to the messenger and the controller gets a pointer to its
    // application end, so the messenger has to exist first.
    messenger_ = std::make_unique<testing::TestMessenger>();
    native_ = std::make_unique<testing::NativeSide>(*messenger_);
    state_ = std::make_unique<MeshHomePageState>();
    state_->setMessenger(&messenger_->app());
    Timings timings;
    timings.statusRetry = 1ms;
    // Long enough for a flag cleared after 10 ms to count as in time, short enough to wait out in
    // full in the test where the flag is never cleared.
    timings.deepLinkGrace = 60ms;
    timings.actionLimit = 5s;
    state_->setTimings(timings);
    TestPeer::mounted(*state_) = true;
  }

  void cleanup() {
    // Reverse order of init(): the controller and the native side both refer to the messenger, so
    // it goes last.
    state_.reset();
    native_.reset();
    messenger_.reset();
  }

  void statusReplies_data() {
    QTest::addColumn<EncodableValue>("reply");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<QString>("meshIP");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("debug");

    // With neither coreReady nor coreError in the reply, a connected tunnel counts as ready. An
    // absent meshIP is shown as a dash, also in the diagnostic line built from the reply.
    QTest::newRow("connected") << map({{"connected", true}, {"status", "connected"}}) << true
                               << true << false << "-" << "Conectado"
                               << QStringLiteral("status=connected \u00B7 meshIP=-");
    // Only an explicit coreReady of false holds readiness back; the connected flag stays true.
    QTest::newRow("engine starting")
        << map({{"connected", true}, {"status", "connected"}, {"coreReady", false}}) << true
        << false << false << "-" << "VPN activa, iniciando motor"
        << QStringLiteral("status=connected \u00B7 meshIP=-");
    // An error of nothing but spaces counts as no error, so the row expects the same as a plain
    // connected reply.
    QTest::newRow("blank engine error")
        << map({{"connected", true}, {"status", "connected"}, {"coreError", "   "}}) << true
        << true << false << "-" << "Conectado" << QStringLiteral("status=connected \u00B7 meshIP=-");
    // Both coreReady and coreError would make the tunnel not ready, but the status names the
    // error. A debug text in the reply replaces the built line, with its outer spaces removed.
    QTest::newRow("engine error wins over not ready")
        << map({{"connected", true}, {"coreReady", false}, {"coreError", "wg down"},
                {"meshIP", "100.64.0.7"}, {"debug", "  handshake failed  "}})
        << true << false << false << "100.64.0.7" << "VPN activa, error motor"
        << "handshake failed";
    // The text "true" is not a boolean and counts as false. The reply has no status either, so the
    // diagnostic line shows a dash for it.
    QTest::newRow("connected as text") << map({{"connected", "true"}}) << false << false << false
                                       << "-" << "Listo para conectar"
                                       << QStringLiteral("status=- \u00B7 meshIP=-");
    // The status is matched with its exact case: "Connected" is no known state and leaves the
    // default text, while the diagnostic line repeats it as received.
    QTest::newRow("status in capitals")
        << map({{"connected", false}, {"status", "Connected"}}) << false << false << false << "-"
        << "Listo para conectar" << QStringLiteral("status=Connected \u00B7 meshIP=-");
    // relay_restricted is read without a connected entry, so the relay flag does not depend on the
    // tunnel being up.
    QTest::newRow("relay in snake case")
        << map({{"relay_restricted", true}, {"status", "reasserting"}}) << false << false << true
        << "-" << "Reconectando VPN..." << QStringLiteral("status=reasserting \u00B7 meshIP=-");
    QTest::newRow("nothing") << EncodableValue() << false << false << false << "-"
                             << "Listo para conectar" << "Sin diagnóstico VPN";
    QTest::newRow("empty map") << EncodableValue(EncodableMap{}) << false << false << false << "-"
                               << "Listo para conectar" << "Sin diagnóstico VPN";
    // A debug text of only spaces is treated as absent, and the line is built from status and
    // meshIP instead.
    QTest::newRow("blank debug")
        << map({{"debug", "  "}, {"status", "connecting"}}) << false << false << false << "-"
        << "Conectando VPN..." << QStringLiteral("status=connecting \u00B7 meshIP=-");
    // An unknown status does not override the connected flag: the text falls back to a general one
    // for an active VPN.
    QTest::newRow("connected, unknown state")
        << map({{"connected", true}, {"status", "up"}}) << true << true << false << "-"
        << "VPN activa" << QStringLiteral("status=up \u00B7 meshIP=-");
    QTest::newRow("invalid profile") << map({{"status", "invalid"}}) << false << false << false
                                     << "-" << "Perfil VPN inválido"
                                     << QStringLiteral("status=invalid \u00B7 meshIP=-");
    QTest::newRow("disconnecting") << map({{"status", "disconnecting"}}) << false << false << false
                                   << "-" << "Desconectando..."
                                   << QStringLiteral("status=disconnecting \u00B7 meshIP=-");
    // What the Windows host always answers.
    QTest::newRow("windows host")
        << map({{"connected", false}, {"status", "disconnected"}, {"meshIP", "-"}}) << false
        << false << false << "-" << "VPN desconectada"
        << QStringLiteral("status=disconnected \u00B7 meshIP=-");
  }

  void statusReplies() {
    QFETCH(EncodableValue, reply);
    native_->answers["status"] = MethodSuccess{reply};
    QCoro::waitFor(state_->vpnStatus());
    QFETCH(bool, connected);
    QFETCH(bool, ready);
    QFETCH(bool, relay);
    QFETCH(QString, meshIP);
    QFETCH(QString, status);
    QFETCH(QString, debug);
    QCOMPARE(state_->vpnConnected(), connected);
    QCOMPARE(state_->tunnelReady(), ready);
    QCOMPARE(state_->relayRestricted(), relay);
    QCOMPARE(state_->meshIP(), meshIP);
    QCOMPARE(state_->statusText(), status);
    QCOMPARE(state_->vpnDebug(), debug);
  }

  void aReplyLikeTheLastOneRebuildsNothing() {
    native_->answers["status"] = MethodSuccess{
        map({{"connected", true}, {"status", "connected"}, {"meshIP", "100.64.0.2"}})};
    // The spy is attached before the first poll, so the count of 1 below is the change from the
    // initial state to connected.
    QSignalSpy changed(state_.get(), &MeshHomePageState::changed);
    QCoro::waitFor(state_->vpnStatus());
    QCOMPARE(changed.count(), 1);
    QCoro::waitFor(state_->vpnStatus());
    QCOMPARE(changed.count(), 1);

    // Only the last digit of the address differs from the previous reply, which is enough to
    // signal a change.
    native_->answers["status"] = MethodSuccess{
        map({{"connected", true}, {"status", "connected"}, {"meshIP", "100.64.0.3"}})};
    QCoro::waitFor(state_->vpnStatus());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(state_->meshIP(), QStringLiteral("100.64.0.3"));
  }

  void missingNativeSideRetriesThenSaysSoUntilASuccess() {
    // No answer is set, so the call finds no handler. One first call and 20 retries make the 21
    // calls below. The retries may go on after this coroutine ends, hence the polling comparison.
    QCoro::waitFor(state_->vpnStatus());
    QTRY_COMPARE(state_->statusText(), kMissingNative);
    QCOMPARE(native_->calls.count(QStringLiteral("status")), 21);
    QCOMPARE(state_->statusRetries(), 20);

    // Exhausted: a later poll that finds no handler says so again without retrying.
    TestPeer::statusText(*state_) = QStringLiteral("x");
    QCoro::waitFor(state_->vpnStatus());
    QCOMPARE(state_->statusText(), kMissingNative);
    // Twenty times the 1 ms retry delay: a retry wrongly scheduled would have raised the count
    // above 22, which is the earlier 21 plus this one poll.
    QTest::qWait(20);
    QCOMPARE(native_->calls.count(QStringLiteral("status")), 22);

    native_->answers["status"] = MethodSuccess{map({{"status", "disconnected"}})};
    QCoro::waitFor(state_->vpnStatus());
    // A success sets the retry counter back to 0 and replaces the message about the missing native
    // side.
    QCOMPARE(state_->statusRetries(), 0);
    QCOMPARE(state_->statusText(), QStringLiteral("VPN desconectada"));
  }

  void replyDuringANetworkSwitchIsDropped() {
    native_->answers["status"] = MethodSuccess{map({{"connected", true}, {"status", "connected"}})};
    auto pending = state_->vpnStatus();  // the request is out, the reply not yet in
    // Set between request and reply, so the flag has to be checked again when the reply arrives
    // and not only before asking.
    TestPeer::switchingNetwork(*state_) = true;
    QCoro::waitFor(std::move(pending));
    QCOMPARE(state_->vpnConnected(), false);
    QCOMPARE(state_->statusText(), QStringLiteral("Listo para conectar"));

    QCoro::waitFor(state_->vpnStatus());  // nothing is even asked while switching
    QCOMPARE(native_->calls.count(QStringLiteral("status")), 1);
  }

  void otherErrorsOfTheStatusCallAreIgnored() {
    // An error answer proves that a handler exists, so it neither starts the retries nor shows the
    // text for a missing native side.
    native_->answers["status"] = MethodError{"boom", std::string("broken"), EncodableValue()};
    QCoro::waitFor(state_->vpnStatus());
    QCOMPARE(state_->statusText(), QStringLiteral("Listo para conectar"));
    QCOMPARE(state_->statusRetries(), 0);
  }

  void commandsWithoutANativeImplementation_data() {
    QTest::addColumn<bool>("reset");
    QTest::newRow("disconnect") << false;
    QTest::newRow("reset") << true;
  }

  void commandsWithoutANativeImplementation() {
    QFETCH(bool, reset);
    QCoro::waitFor(reset ? state_->resetVPN() : state_->disconnectVPN());
    QCOMPARE(state_->statusText(), kMissingNative);
    QCOMPARE(state_->toast()->message(), kMissingNative);
    // The busy flag has to be released on the failure path too.
    QCOMPARE(state_->busy(), false);
  }

  void commandsThatSucceed() {
    // Starts out connected, so that the false expected below can only come from the disconnect.
    TestPeer::vpnConnected(*state_) = true;
    native_->answers["disconnect"] = MethodSuccess{};
    QCoro::waitFor(state_->disconnectVPN());
    QCOMPARE(state_->vpnConnected(), false);
    QCOMPARE(state_->statusText(), QStringLiteral("Desconectado"));
    QCOMPARE(state_->vpnDebug(), QStringLiteral("VPN detenida por el usuario"));

    native_->answers["reset"] = MethodSuccess{map({{"status", "disconnected"}, {"meshIP", "-"}})};
    QCoro::waitFor(state_->resetVPN());
    // The reply's status alone would read "VPN desconectada", as in the polling test; after a
    // reset the text names the action instead, while the diagnostic line still comes from the
    // reply.
    QCOMPARE(state_->statusText(), QStringLiteral("Perfil VPN recreado"));
    QCOMPARE(state_->vpnDebug(), QStringLiteral("status=disconnected \u00B7 meshIP=-"));
  }

  void errorAnswerDetailsBecomeTheDiagnosticLine() {
    // Code and trimmed message are joined with a colon for the status text. The details, "  ACL 5
    // ", are trimmed separately and go to the diagnostic line.
    native_->answers["reset"] =
        MethodError{"vpn_error", std::string("  profile locked "), EncodableValue("  ACL 5 ")};
    QCoro::waitFor(state_->resetVPN());
    QCOMPARE(state_->statusText(), QStringLiteral("vpn_error: profile locked"));
    QCOMPARE(state_->vpnDebug(), QStringLiteral("ACL 5"));
  }

  void connectOnlyExplainsWhereTheTunnelRuns() {
    QCoro::waitFor(state_->connectVPN());
    QCOMPARE(state_->statusText(),
             QStringLiteral("Acepta la declaración de datos antes de conectar"));
    // Missing consent changes the status text only; the explanation about the service, further
    // down, also raises a toast.
    QVERIFY(!state_->toast()->visible());

    TestPeer::consentAccepted(*state_) = true;
    QCoro::waitFor(state_->connectVPN());
    QCOMPARE(state_->statusText(), kWindowsService);
    QCOMPARE(state_->toast()->message(), kWindowsService);
    // Both attempts end inside the application, without a single call to the native side.
    QVERIFY(native_->calls.isEmpty());
  }

  void openExternalUrlSwallowsNativeFailures() {
    QCoro::waitFor(state_->openExternalURL(QStringLiteral("https://a.test/")));  // no handler
    native_->answers["openURL"] = MethodError{"invalid_url", std::string("URL no permitida"), {}};
    QCoro::waitFor(state_->openExternalURL(QStringLiteral("file:///etc/passwd")));
    // Both URLs are listed, since the native side records a request whether or not it has an
    // answer for it. The test passes as long as neither failure escapes the coroutine.
    QCOMPARE(native_->opened,
             QStringList({QStringLiteral("https://a.test/"), QStringLiteral("file:///etc/passwd")}));
  }

  void copyDiagnosticsCopiesTheDiagnosticLine() {
    QCoro::waitFor(state_->copyDiagnostics());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Sin diagnóstico VPN"));
    QCOMPARE(state_->toast()->message(), QStringLiteral("Diagnóstico copiado"));
  }

  // ---- Connect links ----------------------------------------------------------------------------

  void linkWithTunnelReadyReturnsToTheCallerAtOnce() {
    signIn();
    TestPeer::tunnelReady(*state_) = true;
    native_->answers["openURL"] = MethodSuccess{true};
    // The two leading spaces check that the link is trimmed before it is parsed.
    QCoro::waitFor(state_->handleDeepLink(QStringLiteral("  ") + kCallbackLink));
    QCOMPARE(native_->opened, QStringList{QStringLiteral("brinx1://back/7")});
    QCOMPARE(state_->statusText(), QStringLiteral("Listo para conectar"));  // no connect
  }

  void linkReturnsTheCallbackWithItsEscapesKept() {
    signIn();
    TestPeer::tunnelReady(*state_) = true;
    native_->answers["openURL"] = MethodSuccess{true};
    // The callback is decoded exactly once: %2520 becomes %20 and %25C3%25A9 becomes %C3%A9. A
    // second pass would turn them into a space and an accented letter, and the caller would get a
    // different URL.
    QCoro::waitFor(state_->handleDeepLink(
        QStringLiteral("tarnel://connect?callback=brinx1%3A%2F%2Fback%2Fa%2520b%3Fq%3D%25C3%25A9")));
    QCOMPARE(native_->opened, QStringList{QStringLiteral("brinx1://back/a%20b?q=%C3%A9")});
  }

  void linkWithTunnelDownRunsConnectAndDoesNotReturn() {
    signIn();
    TestPeer::consentAccepted(*state_) = true;
    // Consent is given, so connecting gets as far as the service text. That leaves the tunnel
    // down, and the callback is not opened.
    QCoro::waitFor(state_->handleDeepLink(kCallbackLink));
    QCOMPARE(state_->statusText(), kWindowsService);
    QVERIFY(native_->opened.isEmpty());
  }

  void linkWithAForeignCallbackStillCounts() {
    signIn();
    TestPeer::tunnelReady(*state_) = true;
    // With the tunnel up there is nothing to connect, and the https callback is not opened, so no
    // native call is made.
    QCoro::waitFor(
        state_->handleDeepLink(QStringLiteral("tarnel://connect?callback=https%3A%2F%2Fevil.test")));
    QVERIFY(native_->calls.isEmpty());
    TestPeer::tunnelReady(*state_) = false;
    QCoro::waitFor(
        state_->handleDeepLink(QStringLiteral("tarnel://connect?callback=https%3A%2F%2Fevil.test")));
    // The consent text shows that connecting was tried: the callback is ignored, but the link
    // itself is still acted on. Consent was not given in this test.
    QCOMPARE(state_->statusText(),
             QStringLiteral("Acepta la declaración de datos antes de conectar"));
  }

  void linksThatAreDropped() {
    // Not a connect link.
    signIn();
    // Here "connect" is the path and "x" the host, whereas a connect link has "connect" as its
    // host.
    QCoro::waitFor(state_->handleDeepLink(QStringLiteral("tarnel://x/connect")));
    QCOMPARE(state_->statusText(), QStringLiteral("Listo para conectar"));
    // Signed out.
    TestPeer::account(*state_).reset();
    // Had this link been handled, connecting would have changed the status to the consent text,
    // since the tunnel is down and consent is not given.
    QCoro::waitFor(state_->handleDeepLink(kCallbackLink));
    QCOMPARE(state_->statusText(), QStringLiteral("Listo para conectar"));
    QVERIFY(native_->calls.isEmpty());
  }

  void linkDuringAStartUpThatOutlastsTheGraceIsDropped() {
    signIn();
    // The flag is never cleared, so the handler waits out the whole 60 ms grace. The tunnel is
    // marked ready so that a handled link would show up as an openURL call.
    TestPeer::loading(*state_) = true;  // the account check is still running
    TestPeer::tunnelReady(*state_) = true;
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(state_->handleDeepLink(kCallbackLink));
    // A little below the 60 ms grace, because Qt's coarse timers may fire slightly early.
    QVERIFY(clock.elapsed() >= 55);
    QVERIFY(native_->calls.isEmpty());
  }

  void linkDuringAStartUpThatEndsWithinTheGraceIsHandled() {
    signIn();
    TestPeer::consentLoading(*state_) = true;
    TestPeer::tunnelReady(*state_) = true;
    native_->answers["openURL"] = MethodSuccess{true};
    // Fires inside the event loop that waitFor runs below, well within the 60 ms grace, so the
    // link is handled after a short wait.
    QTimer::singleShot(10, this, [this] { TestPeer::consentLoading(*state_) = false; });
    QCoro::waitFor(state_->handleDeepLink(kCallbackLink));
    QCOMPARE(native_->opened, QStringList{QStringLiteral("brinx1://back/7")});
  }

  void pendingLinkIsDrainedOnce() {
    signIn();
    TestPeer::consentAccepted(*state_) = true;
    QCoro::waitFor(state_->drainPendingDeepLink());  // no handler: nothing happens
    QCOMPARE(state_->statusText(), QStringLiteral("Listo para conectar"));

    // A null answer means that no link is waiting, and it has to leave the status as it was.
    native_->answers["pendingDeepLink"] = MethodSuccess{EncodableValue()};
    QCoro::waitFor(state_->drainPendingDeepLink());
    QCOMPARE(state_->statusText(), QStringLiteral("Listo para conectar"));

    // A link without a callback is enough to start connecting. Consent was given above, so the
    // result is the service text and not the request for consent.
    native_->answers["pendingDeepLink"] = MethodSuccess{EncodableValue("tarnel://connect")};
    QCoro::waitFor(state_->drainPendingDeepLink());
    QCOMPARE(state_->statusText(), kWindowsService);
  }
};

}  // namespace tarnel

// The generated main() creates the application object that the event loops and the clipboard test
// rely on. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(tarnel::VpnChannelTest)
#include "vpn_channel_test.moc"
