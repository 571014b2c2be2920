// The account flows of the home controller against the local account service, with the
// sessions in an in-memory secure store: start-up check, sign-in, switch, sign-out, deletion.
#include <QSignalSpy>
#include <QTest>

#include "accounts_fixture.h"
#include "errors.h"
#include "l10n.h"

namespace tarnel {

using testing::AccountsFixture;
using testing::await;
using testing::sessionsText;

namespace {

const QString kAna = QStringLiteral("ana@example.org");
const QString kBo = QStringLiteral("bo@example.org");

// The accounts fixture with an in-memory secure store attached to its native channel. The base is
// constructed before `memory`, so `channels` exists when the store takes it.
struct Fixture : AccountsFixture {
  testing::MemorySecureStorage memory{channels.native()};

  // True once the secure store has been written to or had an entry deleted; reads do not count,
  // and neither does the e-mail stored elsewhere.
  bool wrote() const {
    return std::count(memory.calls.begin(), memory.calls.end(), "write") +
               std::count(memory.calls.begin(), memory.calls.end(), "delete") >
           0;
  }
  // Signs in through the gate's fields, as the user does; the gate's error text after it.
  QString signInAtGate(const QString& email) {
    // The spaces are deliberate: `codeFor` is asked for the bare address, so the sign-in works
    // only if the controller trims the field.
    controller.emailController()->setText(QStringLiteral("  ") + email + QStringLiteral(" "));
    await(controller.requestOTP());
    // Without a code the verification would make no sense; this text makes a caller's comparison
    // fail with the reason. After a successful sign-in the result is empty.
    if (!controller.otpSent()) return QStringLiteral("no code was sent");
    controller.otpController()->setText(service.codeFor(email));
    await(controller.verifyOTP());
    return controller.accountError();
  }
};

// A fault rule of the service: answer `status` with {"error": error} (or `body`) on a path.
QByteArray fault(const char* path, int status, const QString& error = {},
                 const char* method = nullptr, std::optional<Json> body = std::nullopt) {
  // `body` wins over `error`, and with neither the rule has no body. Without `method` the rule
  // names none. For example, status 403 with error "revoked" gives the body {"error":"revoked"}.
  Json rule{{"path", path}, {"status", status}};
  if (method) rule["method"] = method;
  if (body) {
    rule["body"] = body->dump();
  } else if (!error.isEmpty()) {
    rule["body"] = Json{{"error", error.toStdString()}}.dump();
  }
  return QByteArray::fromStdString(rule.dump());
}

// Keeps the order of the list, so the comparisons below check the accounts' order as well as their
// presence.
QStringList emails(const QList<AccountProfile>& accounts) {
  QStringList list;
  for (const AccountProfile& profile : accounts) list << profile.email;
  return list;
}

}  // namespace

// Each test builds its own `Fixture`, fills the stores, usually runs `initializeAccount`, performs
// one action and then compares three places: the controller's state, the secure store's sessions
// and the stored e-mail.
class AccountFlowsTest : public QObject {
  Q_OBJECT

 private slots:
  // The language is global and one test changes it to Catalan, so it is set again before every
  // test function and data row; the expected texts are the Spanish ones.
  void init() { L::setLang(AppLang::es); }

  // ---- Start-up check ------------------------------------------------------------------------

  void storedEmailChoosesTheActiveAccount_data() {
    QTest::addColumn<QString>("storedEmail");
    QTest::addColumn<QString>("active");
    QTest::newRow("stored e-mail of the second") << kBo << kBo;
    QTest::newRow("no stored e-mail") << QString() << kAna;
    // An address without a stored session must not leave the user signed out: the first stored
    // account becomes active, as when no address is stored.
    QTest::newRow("stored e-mail of no stored account") << QStringLiteral("x@example.org") << kAna;
  }
  void storedEmailChoosesTheActiveAccount() {
    QFETCH(QString, storedEmail);
    QFETCH(QString, active);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    // Taken before the check and compared after it: a check that succeeds must leave the stored
    // sessions exactly as they were.
    const QString before = fx.storedSessions();
    if (!storedEmail.isEmpty()) fx.storeEmail(storedEmail);

    await(fx.controller.initializeAccount());

    QVERIFY(!fx.controller.loading());
    QCOMPARE(fx.controller.account()->email, active);
    // `bundles` follows the order given to `storedAccounts`, so index 0 belongs to `kAna` and
    // index 1 to `kBo`.
    QCOMPARE(fx.controller.sessionToken(), bundles[active == kAna ? 0 : 1].token);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QCOMPARE(fx.storedSessions(), before);
    QCOMPARE(fx.controller.accountError(), QString());
  }

  void refusedSessionLeavesTheStore_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("403") << 403;
    QTest::newRow("401") << 401;
  }
  void refusedSessionLeavesTheStore() {
    QFETCH(int, status);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    fx.storeEmail(kAna);
    Json once = Json::parse(fault("/api/v1/account/me", status, QStringLiteral("revoked")).toStdString());
    // The rule is good for one answer, so just one of the two account checks is refused and the
    // other reaches the real service.
    once["count"] = 1;
    fx.service.addFault(QByteArray::fromStdString(once.dump()));

    await(fx.controller.initializeAccount());

    // Only the refused session leaves the store. The remaining account becomes active although the
    // stored e-mail names the refused one, and the user sees no error.
    QCOMPARE(fx.storedSessions(), sessionsText({{bundles[1].account.id, bundles[1].token}}));
    QCOMPARE(emails(fx.controller.accounts()), QStringList{kBo});
    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(fx.controller.accountError(), QString());
  }

  void failedCheckKeepsEverything_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("error");
    // The empty rule stands for a stopped service; the test body tells the cases apart by it.
    QTest::newRow("service down") << QByteArray() << QStringLiteral("El servidor no escucha en esa URL");
    QTest::newRow("an account's check fails")
        << fault("/api/v1/account/me", 500, QStringLiteral("db down")) << QStringLiteral("db down");
    // This rule has no body, so there is no error text to show and the expected message is built
    // from the status alone.
    QTest::newRow("preferences fail")
        << fault("/api/v1/account/preferences", 502) << QStringLiteral("HTTP 502");
  }
  void failedCheckKeepsEverything() {
    QFETCH(QByteArray, fault);
    QFETCH(QString, error);
    Fixture fx;
    fx.storedAccounts({kAna, kBo});
    fx.storeEmail(kBo);
    const QString before = fx.storedSessions();
    if (fault.isEmpty()) {
      fx.service.stop();
    } else {
      fx.service.addFault(fault);
    }
    fx.memory.calls.clear();

    await(fx.controller.initializeAccount());

    // A failure that is no refusal says nothing about the sessions, so neither they nor the stored
    // e-mail may change. No account becomes active, and the next start can try again.
    QCOMPARE(fx.storedSessions(), before);
    QCOMPARE(fx.storedEmail(), kBo);
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.accountError(), error);
    QVERIFY(!fx.controller.loading());
  }

  void oldSingleTokenIsRewrittenByAccountId() {
    Fixture fx;
    const AccountSessionBundle ana = fx.service.signIn(kAna);
    // Stores the bare token instead of a map from account id to token. The id in the expected map
    // can come only from the service's answer, since the stored text does not hold it.
    fx.storeSessions(ana.token);

    await(fx.controller.initializeAccount());

    QCOMPARE(fx.storedSessions(), sessionsText({{ana.account.id, ana.token}}));
    QCOMPARE(fx.controller.account()->id, ana.account.id);
  }

  void corruptValueIsDroppedOnceRefused() {
    Fixture fx;
    // Text that is no session map must not block the start: the store ends as an empty map, with
    // no active account and no error shown.
    fx.storeSessions(QStringLiteral("{not json"));
    await(fx.controller.initializeAccount());
    QCOMPARE(fx.storedSessions(), QStringLiteral("{}"));
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.accountError(), QString());
  }

  void checkAppliesTheActiveAccountsPreferences() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    // Saved through a separate client, so the controller learns of these values only from its own
    // check. This request is the one counted at the end.
    await(fx.service.client().savePreferences(
        bundles[0].token, SyncedPreferences{QStringLiteral("ca"), {}, QStringLiteral("root"), true}));

    await(fx.controller.initializeAccount());

    QCOMPARE(L::lang(), AppLang::ca);
    QCOMPARE(fx.controller.sshUserController()->text(), QStringLiteral("root"));
    QVERIFY(fx.controller.autoConnect());
    // A save by the controller would go out after the debounce time, so the count is taken only
    // after three such periods; read at once, it would miss a late save.
    QTest::qWait(3 * fx.controller.timings().prefsDebounce.count());
    // Only the test's own save above: applying them saved nothing back.
    QCOMPARE(fx.service.requests(QStringLiteral("PUT /api/v1/account/preferences")), 1);
  }

  // ---- Sign-in -------------------------------------------------------------------------------

  void signingInAddsBesideTheActiveAccountAndReplacesInPlace() {
    // Signs in twice: first with a new address, which must append an entry, then with the address
    // already stored, which must replace that entry's token without moving it.
    Fixture fx;
    const auto stored = fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    // Both flags are raised here so that the check after the sign-in can show that it lowers them
    // again.
    fx.controller.setAddingAccount(true);
    fx.controller.setEmailMode(true);

    QCOMPARE(fx.signInAtGate(kBo), QString());
    // Read now because `sessionToken` gives the active account's token, which the second sign-in
    // below changes.
    const QString boToken = fx.controller.sessionToken();
    const QString boId = fx.controller.account()->id;

    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QCOMPARE(fx.storedSessions(),
             sessionsText({{stored[0].account.id, stored[0].token}, {boId, boToken}}));
    QCOMPARE(fx.storedEmail(), kBo);
    QVERIFY(!fx.controller.addingAccount() && !fx.controller.emailMode() && !fx.controller.otpSent());
    QVERIFY(!fx.controller.accountBusy());
    QVERIFY(fx.controller.statusQueries > 0);

    QCOMPARE(fx.signInAtGate(kAna), QString());
    const QString anaToken = fx.controller.sessionToken();
    // The new token differs from the stored one, so the comparison of the sessions below proves a
    // replacement and not an entry left untouched.
    QVERIFY(anaToken != stored[0].token);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QCOMPARE(fx.storedSessions(),
             sessionsText({{stored[0].account.id, anaToken}, {boId, boToken}}));
    QCOMPARE(fx.storedEmail(), kAna);
  }

  void signInBeforeTheCheckKeepsTheOldEntry() {
    Fixture fx;
    // `initializeAccount` is not called here, so the bare token has no known account id yet. The
    // sign-in must keep it, under the id "legacy", beside the new session instead of overwriting
    // it.
    fx.storeSessions(QStringLiteral("old-token"));
    QCOMPARE(fx.signInAtGate(kAna), QString());
    const QString id = fx.controller.account()->id;
    QCOMPARE(fx.storedSessions(),
             sessionsText({{QStringLiteral("legacy"), QStringLiteral("old-token")},
                           {id, fx.controller.sessionToken()}}));
  }

  void gateErrors_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty e-mail") << QStringLiteral("  ") << QString() << QStringLiteral("Email is required");
    QTest::newRow("empty code") << kAna << QStringLiteral(" ") << QStringLiteral("Code is required");
    // An empty `error` means that the wording is the service's and only has to be present.
    QTest::newRow("wrong code") << kAna << QStringLiteral("000000") << QString();
  }
  void gateErrors() {
    QFETCH(QString, email);
    QFETCH(QString, code);
    QFETCH(QString, error);
    Fixture fx;
    fx.controller.emailController()->setText(email);
    await(fx.controller.requestOTP());
    // Null and blank differ here: the null code of the first row skips the verification, while the
    // blank code of the second must reach it and be refused.
    if (!code.isNull()) {
      fx.controller.otpController()->setText(code);
      await(fx.controller.verifyOTP());
    }
    if (error.isEmpty()) {
      QVERIFY(!fx.controller.accountError().isEmpty());  // the service's own sentence
    } else {
      QCOMPARE(fx.controller.accountError(), error);
    }
    QVERIFY(!fx.controller.account());
    QVERIFY(!fx.controller.accountBusy());
    QVERIFY(!fx.wrote());
  }

  void invalidSessionIsRefusedAndNothingStored() {
    Fixture fx;
    // Has a token but a default-constructed account, so there is nothing to file the session
    // under.
    AccountSessionBundle bundle{QStringLiteral("t"), {}, {}};
    QCOMPARE(testing::errorText<FormatException>(fx.controller.acceptAccountSession(bundle)),
             QStringLiteral("El servidor devolvió una sesión inválida"));
    // The refusal comes before any use of the secure store, reads included.
    QVERIFY(fx.memory.calls.empty());
  }

  // ---- Switch --------------------------------------------------------------------------------

  void switching_data() {
    QTest::addColumn<bool>("connected");
    QTest::newRow("while connected") << true;
    QTest::newRow("while disconnected") << false;
  }
  void switching() {
    QFETCH(bool, connected);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    // `TestPeer` sets the controller's state directly, so no connection has to be made; the
    // fixture counts the connects that follow.
    TestPeer::vpnConnected(fx.controller) = connected;
    // Makes sure that the list is not empty at the start, so an empty list seen during the switch
    // means that the old account's devices were cleared.
    TestPeer::devices(fx.controller) = {MeshDevice::fromJson(Json{{"id", "stale"}})};
    bool sawSwitching = false;
    bool sawEmptyList = false;
    // These states last only while the switch runs and are gone when it returns, so they are
    // sampled at every `changed` signal.
    QObject::connect(&fx.controller, &MeshHomePageState::changed, [&] {
      if (fx.controller.switchingNetwork() &&
          fx.controller.statusText() == QStringLiteral("Cambiando de red..."))
        sawSwitching = true;
      if (fx.controller.devices().isEmpty()) sawEmptyList = true;
    });

    await(fx.controller.switchAccount(bundles[1].account));

    QCOMPARE(fx.controller.account()->email, kBo);
    QCOMPARE(fx.controller.sessionToken(), bundles[1].token);
    QVERIFY(!fx.controller.authKeyController()->text().isEmpty());
    QCOMPARE(fx.storedEmail(), kBo);
    // The notice about changing networks belongs to a live connection; a switch while disconnected
    // must not show it.
    QCOMPARE(sawSwitching, connected);
    QVERIFY(sawEmptyList);
    QCOMPARE(fx.controller.devices().size(),
             static_cast<qsizetype>(await(fx.service.client().nodes(bundles[1].token)).size()));
    // Connects once more if the user was connected, and leaves a disconnected user disconnected.
    QCOMPARE(fx.controller.connects, connected ? 1 : 0);
    QVERIFY(!fx.controller.accountBusy() && !fx.controller.switchingNetwork());
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
  }

  void switchThatMustNotStart_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("to the active account") << QStringLiteral("active");
    QTest::newRow("while an action runs") << QStringLiteral("busy");
    QTest::newRow("while an account operation runs") << QStringLiteral("accountBusy");
  }
  void switchThatMustNotStart() {
    QFETCH(QString, situation);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    // Raises the flag directly, as if another operation were still running; the third case does
    // the same with `accountBusy`.
    if (situation == QLatin1String("busy")) TestPeer::busy(fx.controller) = true;
    if (situation == QLatin1String("accountBusy")) TestPeer::accountBusy(fx.controller) = true;
    const AccountProfile target = bundles[situation == QLatin1String("active") ? 0 : 1].account;
    // Counted after the start-up check, so that keys requested until now do not matter; only a
    // request made by the switch would raise the number.
    const int enrollments = fx.service.requests(QStringLiteral("POST /api/v1/account/enrollment-key"));
    QSignalSpy rebuilds(&fx.controller, &MeshHomePageState::changed);

    await(fx.controller.switchAccount(target));

    // Not a single signal: the switch must return before it touches any state, not start and then
    // undo it.
    QCOMPARE(rebuilds.count(), 0);
    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.service.requests(QStringLiteral("POST /api/v1/account/enrollment-key")), enrollments);
  }

  void switchFailuresLeaveTheActiveAccount_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("key refused")
        << fault("/api/v1/account/enrollment-key", 403, QStringLiteral("no keys for you"))
        << QStringLiteral("no keys for you");
    // An answer of 200 with an empty key must count as a failure too. Here the message is the
    // app's own, while the row above shows the service's words.
    QTest::newRow("empty key")
        << fault("/api/v1/account/enrollment-key", 200, {}, nullptr, Json{{"key", ""}})
        << QStringLiteral("El servidor no devolvió una auth key.");
  }
  void switchFailuresLeaveTheActiveAccount() {
    QFETCH(QByteArray, fault);
    QFETCH(QString, message);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    fx.service.addFault(fault);

    await(fx.controller.switchAccount(bundles[1].account));

    // The new account may become active only once its key is there, so after either failure both
    // the profile and the token are still the old ones.
    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.controller.sessionToken(), bundles[0].token);
    QCOMPARE(fx.controller.statusText(), message);
    QVERIFY(!fx.controller.accountBusy());
  }

  // ---- Sign-out ------------------------------------------------------------------------------

  void signingOutOfTheOnlyAccount() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    fx.storeEmail(kAna);

    await(fx.controller.signOutAccount());

    // The whole entry is gone, not replaced by an empty map as after the corrupt value.
    QCOMPARE(fx.memory.entries.count(kSessionStorageKey), 0u);
    QCOMPARE(fx.storedEmail(), std::nullopt);
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.controller.sessionToken(), QString());
    QVERIFY(!fx.controller.accountBusy());
    // The profile stays in the list when the last account signs out, although its session is gone;
    // the switch below relies on that.
    QCOMPARE(emails(fx.controller.accounts()), QStringList{kAna});
    QCOMPARE(fx.service.requests(QStringLiteral("POST /api/v1/account/logout")), 1);

    // The entry left in the list has no session any more.
    await(fx.controller.switchAccount(bundles[0].account));
    QCOMPARE(fx.controller.statusText(),
             QStringLiteral("Esta cuenta no tiene una sesión guardada. Inicia sesión de nuevo."));
    QVERIFY(!fx.controller.account());
  }

  void signingOutOfOneOfTwoMakesTheOtherActive() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    // Makes the second account the active one, so the test removes the later entry and must fall
    // back to the earlier.
    fx.storeEmail(kBo);
    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.account()->email, kBo);

    await(fx.controller.signOutAccount());

    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.controller.sessionToken(), bundles[0].token);
    QCOMPARE(fx.storedSessions(), sessionsText({{bundles[0].account.id, bundles[0].token}}));
    // Unlike the sign-out of an only account, the signed-out profile leaves the list here.
    QCOMPARE(emails(fx.controller.accounts()), QStringList{kAna});
    // The stored e-mail is removed, not changed to the account that takes over; a later start then
    // picks the first stored account.
    QCOMPARE(fx.storedEmail(), std::nullopt);
    QVERIFY(!fx.controller.accountBusy());
  }

  void signingOutWorksOffline() {
    Fixture fx;
    fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    // Stopped only after the check, which needs it. The logout can no longer reach the service,
    // yet the local session must go all the same.
    fx.service.stop();
    await(fx.controller.signOutAccount());
    QCOMPARE(fx.memory.entries.count(kSessionStorageKey), 0u);
    QVERIFY(!fx.controller.account());
  }

  // ---- Deletion ------------------------------------------------------------------------------

  void deletingAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << int(DialogAnswer::yes) << true;
    QTest::newRow("no") << int(DialogAnswer::no) << false;
    // Closing the dialog counts as a refusal: only an explicit yes deletes.
    QTest::newRow("closed without an answer") << int(DialogAnswer::dismissed) << false;
  }
  void deletingAsksFirst() {
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    await(fx.controller.initializeAccount());
    // Stored after the check so that an address is certainly there; its absence afterwards then
    // shows that the deletion removed it.
    fx.storeEmail(kAna);
    const QString before = fx.storedSessions();
    // Set before the call because the dialog is answered while `confirmDeleteAccount` is awaited.
    fx.dialogs.answer = static_cast<DialogAnswer>(answer);

    await(fx.controller.confirmDeleteAccount());

    QVERIFY(fx.dialogs.asked);
    QCOMPARE(fx.dialogs.asked->title, QStringLiteral("Eliminar cuenta"));
    QCOMPARE(fx.dialogs.asked->confirmLabel, QStringLiteral("Eliminar"));
    QCOMPARE(fx.dialogs.asked->cancelLabel, QStringLiteral("Cancelar"));
    QVERIFY(fx.dialogs.asked->destructive);
    QCOMPARE(!fx.controller.account(), deleted);
    QCOMPARE(fx.memory.entries.count(kSessionStorageKey), deleted ? 0u : 1u);
    QCOMPARE(fx.storedEmail().has_value(), !deleted);
    if (!deleted) QCOMPARE(fx.storedSessions(), before);
    // Asks the service itself with the old token. The local state alone could not tell a deletion
    // from a sign-out that merely forgot the session.
    bool serviceKnowsIt = true;
    try {
      await(fx.service.client().me(bundles[0].token));
    } catch (const AccountApiException&) {
      serviceKnowsIt = false;
    }
    QCOMPARE(serviceKnowsIt, !deleted);
    QVERIFY(!fx.controller.accountBusy());
  }

  void deletionRefusedByTheServiceChangesNothing() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna, kBo});
    await(fx.controller.initializeAccount());
    fx.storeEmail(kAna);
    const QString before = fx.storedSessions();
    // Limited to DELETE, so other requests are still answered normally.
    fx.service.addFault(fault("/api/v1/account/", 409, QStringLiteral("try later"), "DELETE"));
    fx.dialogs.answer = DialogAnswer::yes;
    QStringList shown;
    // Collects the messages as they appear; after the call the toast might already show another
    // one.
    QObject::connect(fx.controller.toast(), &ToastQueue::shown,
                     [&](const QString& text) { shown << text; });

    await(fx.controller.confirmDeleteAccount());

    QVERIFY(shown.contains(QStringLiteral("try later")));
    // The service must agree before anything local is removed, so a refusal leaves the sessions,
    // the e-mail, the active account and the list as they were.
    QCOMPARE(fx.storedSessions(), before);
    QCOMPARE(fx.storedEmail(), kAna);
    QCOMPARE(fx.controller.account()->email, kAna);
    QCOMPARE(fx.controller.sessionToken(), bundles[0].token);
    QCOMPARE(emails(fx.controller.accounts()), (QStringList{kAna, kBo}));
    QVERIFY(!fx.controller.accountBusy());
  }

  // ---- Storage failures ----------------------------------------------------------------------

  void failingStoreLosesNoSession() {
    Fixture fx;
    const auto bundles = fx.storedAccounts({kAna});
    // Read while the store still works; it is compared again only after the failure has been
    // lifted.
    const QString before = fx.storedSessions();
    fx.memory.failure = "The keyring is locked";
    fx.memory.calls.clear();

    await(fx.controller.initializeAccount());
    QCOMPARE(fx.controller.accountError(), QStringLiteral("secure_storage: The keyring is locked"));
    QVERIFY(!fx.controller.account());

    // The code itself is accepted here; the sign-in fails at the secure store, so the account must
    // not become active and its e-mail must not be stored.
    QCOMPARE(fx.signInAtGate(kBo), QStringLiteral("secure_storage: The keyring is locked"));
    QVERIFY(!fx.controller.account());
    QCOMPARE(fx.storedEmail(), std::nullopt);

    // One read for the check and one for the sign-in, with no write after either. Writing without
    // having read the existing sessions would replace them with the new one alone.
    QCOMPARE(fx.memory.calls, (std::vector<std::string>{"read", "read"}));
    fx.memory.failure.reset();
    QCOMPARE(fx.storedSessions(), before);
  }
};

}  // namespace tarnel

// The controller runs here without a window, so a core application is enough; its event loop
// serves the awaited tasks and timers.
QTEST_GUILESS_MAIN(tarnel::AccountFlowsTest)
#include "account_flows_test.moc"
