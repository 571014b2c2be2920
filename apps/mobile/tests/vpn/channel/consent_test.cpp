// The stored data consent and the controller's consent operations, on a real preferences file.
#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "build_config.h"
#include "vpn/consent.h"
#include "l10n/l10n.h"
#include "accounts/preferences_store.h"
#include "vpn_peer.h"

using namespace std::chrono_literals;

namespace tarnel {

// Every test starts with an empty temporary directory and a new controller, then checks two things
// separately: what the controller holds in memory and what a fresh read of the store returns.
// Tests that need a failing store call breakStore() before the operation, and private fields are
// preset through TestPeer. Coroutines are driven to their end with QCoro::waitFor, which runs an
// event loop meanwhile.
class ConsentTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MeshHomePageState> state_;

  QString iniPath() const { return QDir(dir_->path()).filePath(QStringLiteral("tarnel.ini")); }
  // Reads through DataConsent and not through the controller, so a flag set only in memory cannot
  // pass for a stored one.
  bool stored() const { return QCoro::waitFor(DataConsent::isAccepted()); }
  // A directory where the INI file should be: the store can be neither read nor written.
  void breakStore() const { QVERIFY(QDir().mkpath(iniPath())); }

 private slots:
  void initTestCase() { L::setLang(AppLang::es); }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    PreferencesStore::setDirectoryForTests(dir_->path());
    state_ = std::make_unique<MeshHomePageState>();
    Timings timings;
    timings.autoConnect = 20ms;
    state_->setTimings(timings);
    TestPeer::mounted(*state_) = true;
  }

  void cleanup() {
    // The controller is destroyed while the store still points at the temporary directory. The
    // directory itself lives on until the next init() replaces it.
    state_.reset();
    PreferencesStore::setDirectoryForTests({});
  }

  void storedValueIsReadBack() {
    QVERIFY(!stored());
    QVERIFY(!QCoro::waitFor(state_->readConsent()));
    QCoro::waitFor(DataConsent::accept());
    QVERIFY(stored());
    QVERIFY(QCoro::waitFor(state_->readConsent()));
  }

  void onlyATrueValueCounts() {
    // The unnamed QSettings is destroyed at the end of this statement, which writes the value to
    // the file before stored() reads it.
    QSettings(iniPath(), QSettings::IniFormat).setValue(DataConsent::kKey, QStringLiteral("yes"));
    QVERIFY(!stored());
  }

  void unreadableStoreCountsAsNotAccepted() {
    breakStore();
    QVERIFY(!stored());
    QVERIFY(!QCoro::waitFor(state_->readConsent()));
  }

  void acceptanceIsStoredAndConnectsOnceWhenAutomatic() {
    TestPeer::autoConnect(*state_) = true;
    QCoro::waitFor(state_->acceptConsent());
    QVERIFY(state_->consentAccepted());
    QVERIFY(stored());
    QTRY_VERIFY(state_->autoConnectTried());
    QCOMPARE(state_->statusText(),
             QStringLiteral("En Windows, la VPN la lleva el servicio tarnel (tarnel install)"));

    // A second acceptance in the same run does not connect again.
    TestPeer::statusText(*state_) = QStringLiteral("x");
    // The marker "x" would be overwritten by the service text if a connection ran. The 60 ms wait
    // is three times the 20 ms autoConnect delay set in init().
    QCoro::waitFor(state_->acceptConsent());
    QTest::qWait(60);
    QCOMPARE(state_->statusText(), QStringLiteral("x"));
  }

  void acceptanceWithoutAutomaticConnection() {
    QCoro::waitFor(state_->acceptConsent());
    QTest::qWait(60);
    QVERIFY(!state_->autoConnectTried());
  }

  void failedAcceptanceIsReportedAndChangesNothing() {
    breakStore();
    QCoro::waitFor(state_->acceptConsent());
    QVERIFY(!state_->consentAccepted());
    QVERIFY(state_->toast()->visible());
  }

  void deferralIsNeverStored() {
    state_->deferConsent();
    QVERIFY(state_->consentDeferred());
    QVERIFY(!stored());
    // Reading false would also fit a stored refusal; the absent file shows that nothing was
    // written.
    QVERIFY(!QFile::exists(iniPath()));
  }

  void reviewPageAcceptsAndCloses() {
    // The task stays pending while the page is open, so it is kept and awaited only after the page
    // has been answered. Awaiting it here would block the test.
    auto page = state_->showConsentScreen();
    QVERIFY(state_->consentPageOpen());
    QVERIFY(!state_->consentPageAccepted());
    state_->consentPageAccept();
    QCoro::waitFor(std::move(page));
    QVERIFY(!state_->consentPageOpen());
    QVERIFY(state_->consentAccepted());
    QVERIFY(stored());
  }

  void reviewPageClosesEvenWhenStoringFails() {
    breakStore();
    auto page = state_->showConsentScreen();
    state_->consentPageAccept();
    QCoro::waitFor(std::move(page));
    QVERIFY(!state_->consentPageOpen());
    QVERIFY(!state_->consentAccepted());
    QVERIFY(state_->toast()->visible());
  }

  void reviewPageAfterAcceptanceOnlyCloses() {
    TestPeer::consentAccepted(*state_) = true;
    auto page = state_->showConsentScreen();
    QVERIFY(state_->consentPageAccepted());
    state_->consentPageLeave();
    QCoro::waitFor(std::move(page));
    QVERIFY(!state_->consentPageOpen());
  }

  void privacyPolicyFollowsTheLanguage() {
    const QString host = QStringLiteral("https://") + QString::fromUtf8(build::kProductWebHost);
    L::setLang(AppLang::ca);
    QCOMPARE(state_->privacyPolicyURL(), host + QStringLiteral("/ca/privadesa/"));
    L::setLang(AppLang::en);
    QCOMPARE(state_->privacyPolicyURL(), host + QStringLiteral("/en/privacy/"));
    // Spanish has no language prefix in the path. Checking it last also leaves the global language
    // as initTestCase() set it.
    L::setLang(AppLang::es);
    QCOMPARE(state_->privacyPolicyURL(), host + QStringLiteral("/privacidad/"));
  }
};

}  // namespace tarnel

QTEST_MAIN(tarnel::ConsentTest)
#include "consent_test.moc"
