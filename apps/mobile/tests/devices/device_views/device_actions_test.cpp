// Renaming this device and removing others, against the local account service, with the
// dialogs answered by the test.
#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoroTask>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include "account_service_process.h"
#include "support/test_peer.h"
#include "devices/node_list_reader.h"
#include "l10n/l10n.h"
#include "support/await.h"

using namespace std::chrono_literals;

namespace tarnel {
namespace {

// Answers every dialog at once with the answer set beforehand, and keeps what was asked.
class AnsweringDialogs : public Dialogs {
 public:
  // By default a dialog counts as closed without an answer: dismissed for a confirmation, no text
  // for a prompt.
  DialogAnswer confirmAnswer = DialogAnswer::dismissed;
  std::optional<QString> promptAnswer;
  // Kept for checking titles and labels, and for showing by an empty list that nothing was asked.
  QList<Confirmation> confirmations;
  QList<TextPrompt> prompts;

  QCoro::Task<DialogAnswer> confirm(Confirmation request) override {
    confirmations.append(request);
    co_return confirmAnswer;
  }
  QCoro::Task<std::optional<QString>> prompt(TextPrompt request) override {
    prompts.append(request);
    co_return promptAnswer;
  }
};

// Holds an action of run() open until released, so that the controller stays busy.
class Hold : public QObject {
  Q_OBJECT
 public:
  QCoro::Task<> wait() {
    // If release() came first, the signal is already past and waiting for it would not end; the
    // flag lets such a call through.
    if (!open_) co_await qCoro(this, &Hold::released);
  }
  void release() {
    // Set before the signal, so that a coroutine resumed by it already finds the hold open.
    open_ = true;
    emit released();
  }
 signals:
  void released();

 private:
  bool open_ = false;
};

}  // namespace

// Each test starts its own service process, signs in through the real client, then calls
// renameThisDevice() or removeDevice() and compares the controller's list with a direct fetch.
// Faults added to the service make it refuse a method, and a marker() put in the list tells
// whether it was reloaded.
class DeviceActionsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::AccountServiceProcess> service_;
  std::unique_ptr<MeshHomePageState> state_;
  AnsweringDialogs dialogs_;
  std::unique_ptr<QSignalSpy> toasts_;
  // Kept apart from the controller's copy, so the service can still be asked after a test has
  // signed the controller out.
  QString token_;

  MeshHomePageState& s() { return *state_; }
  AccountApiClient api() const { return s_const().accountApi(); }
  const MeshHomePageState& s_const() const { return *state_; }

  // Asks the service anew on each call and does not touch the controller's list, which makes it
  // the reference for what the service really holds.
  QList<MeshDevice> serviceNodes() { return NodeListReader().read(testing::await(api().nodes(token_))); }
  // Ids and names: the service dates last-seen times from each request, so whole records of
  // two fetches may differ by a second.
  static QStringList summary(const QList<MeshDevice>& devices) {
    QStringList out;
    for (const MeshDevice& d : devices) out << d.id() + "=" + d.name();
    return out;
  }
  // Also a check that the service knows the name: a miss ends the whole test program through
  // qFatal(). If two nodes share a name, the first is returned.
  MeshDevice node(const QString& name) {
    for (const MeshDevice& d : serviceNodes()) {
      if (d.name() == name) return d;
    }
    qFatal("no node %s", qPrintable(name));
  }
  QStringList toastTexts() const {
    QStringList out;
    for (const QList<QVariant>& args : *toasts_) out << args.at(0).toString();
    return out;
  }
  // A record the service never lists: gone after a reload.
  static MeshDevice marker() {
    return MeshDevice("local", "marker", "100.64.99.99", "-", false, false, "", "", std::nullopt);
  }

 private slots:
  void init() {
    L::setLang(AppLang::es);
    service_ = std::make_unique<testing::AccountServiceProcess>();
    // When a check in init() fails, Qt Test skips the test function, so no test runs without the
    // service.
    QVERIFY(service_->running());
    state_ = std::make_unique<MeshHomePageState>();
    Timings timings;
    timings.statusPoll = 1h;
    timings.toastVisible = 1ms;
    timings.actionLimit = 5s;
    state_->setTimings(timings);
    // Set before attach(), so that the controller uses the local service from its start and not
    // its default address.
    state_->setAccountServiceUrl(service_->base());
    state_->setDialogs(&dialogs_);
    state_->attach();
    // The controller was given the address of this member, so it is assigned over in place. That
    // clears the answers and records of the previous test.
    dialogs_ = AnsweringDialogs();

    const QString email = QStringLiteral("devices@example.org");
    testing::await(api().requestOTP(email));
    // The code is read back from the service process, so the sign-in yields a token that the
    // service accepts.
    const QString code = service_->waitForCode(email);
    QVERIFY(!code.isEmpty());
    token_ = testing::await(api().verifyOTP(email, code, QString())).token;
    // Session and list are put in directly, without the controller's own sign-in.
    TestPeer::sessionToken(s()) = token_;
    TestPeer::devices(s()) = serviceNodes();
    // Created last, so toasts from the set-up are not counted.
    toasts_ = std::make_unique<QSignalSpy>(s().toast(), &ToastQueue::shown);
  }
  void cleanup() {
    toasts_.reset();
    state_.reset();
    service_.reset();
  }

  void renameKnownToTheServiceRenamesThereAndReloads() {
    const MeshDevice own = node("build-server");
    // This device is recognised by its mesh address: with the address of build-server, that node
    // is the one to be renamed.
    TestPeer::meshIP(s()) = own.ip();
    TestPeer::devices(s()).append(marker());
    // The blanks are there to be trimmed; "nuevo-nombre" is expected both locally and at the
    // service.
    dialogs_.promptAnswer = QStringLiteral("  nuevo-nombre ");
    testing::await(s().renameThisDevice());

    QCOMPARE(dialogs_.prompts.size(), 1);
    const TextPrompt& asked = dialogs_.prompts.first();
    QCOMPARE(asked.title, "Nombre de este dispositivo");
    // No name has been set yet, so the prompt offers the host name.
    QCOMPARE(asked.initialText, QSysInfo::machineHostName());
    QCOMPARE(asked.hint, "Así te verán los demás dispositivos.");
    QCOMPARE(asked.cancelLabel, "Cancelar");
    QCOMPARE(asked.okLabel, "Guardar");

    QCOMPARE(s().deviceNameController()->text(), "nuevo-nombre");
    QCOMPARE(s().deviceNameShown(), "nuevo-nombre");
    // The same id under the new name: the node was renamed, not added a second time.
    QCOMPARE(node("nuevo-nombre").id(), own.id());
    QCOMPARE(summary(s().devices()), summary(serviceNodes()));  // reloaded: the marker is gone
    QVERIFY(!s().busy());
  }

  void savingThePrefilledHostNameMakesItTheName() {
    const MeshDevice own = node("build-server");
    TestPeer::meshIP(s()) = own.ip();
    // The host name is offered but not yet stored, so accepting it unchanged is still a change.
    // Once a name is stored, accepting it again does nothing, as
    // unchangedBlankOrCancelledNamesChangeNothing() shows.
    dialogs_.promptAnswer = QSysInfo::machineHostName();
    testing::await(s().renameThisDevice());
    QCOMPARE(s().deviceNameController()->text(), QSysInfo::machineHostName().trimmed());
    QCOMPARE(node(QSysInfo::machineHostName().trimmed()).id(), own.id());
  }

  void renameUnknownToTheServiceChangesOnlyTheLocalName() {
    const QStringList before = summary(serviceNodes());
    // Two ways to be unknown: no address yet, shown as "-", and an address that no node has. In
    // both, the hint adds that the name applies on reconnecting.
    for (const QString& meshIP : {QStringLiteral("-"), QStringLiteral("100.64.77.77")}) {
      TestPeer::meshIP(s()) = meshIP;
      dialogs_.promptAnswer = "sala " + meshIP;
      testing::await(s().renameThisDevice());
      QCOMPARE(dialogs_.prompts.last().hint, "Así te verán los demás dispositivos. Se aplica al reconectar.");
      QCOMPARE(s().deviceNameController()->text(), "sala " + meshIP);
    }
    QCOMPARE(summary(serviceNodes()), before);

    // Signed out: the same, even with this device listed.
    TestPeer::sessionToken(s()).clear();
    TestPeer::meshIP(s()) = node("build-server").ip();
    dialogs_.promptAnswer = QStringLiteral("otra");
    testing::await(s().renameThisDevice());
    QCOMPARE(dialogs_.prompts.last().hint, "Así te verán los demás dispositivos. Se aplica al reconectar.");
    QCOMPARE(s().deviceNameController()->text(), "otra");
    QCOMPARE(summary(serviceNodes()), before);
  }

  void unchangedBlankOrCancelledNamesChangeNothing() {
    TestPeer::meshIP(s()) = node("build-server").ip();
    s().deviceNameController()->setText(QStringLiteral("sala"));
    const QStringList before = summary(serviceNodes());
    // Starts after setText(), so that just the renames below could add to it.
    QSignalSpy rebuilds(&s(), &MeshHomePageState::changed);
    // Cancelled, empty, white space alone, and the current name with blanks around it. U+3000 is
    // the ideographic space, which QString::trimmed() also removes, so the last answer comes down
    // to "sala".
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>(" \t "),
          std::optional<QString>("  sala\u3000")}) {
      dialogs_.promptAnswer = answer;
      testing::await(s().renameThisDevice());
      QCOMPARE(dialogs_.prompts.last().initialText, "sala");
    }
    QCOMPARE(s().deviceNameController()->text(), "sala");
    QCOMPARE(rebuilds.size(), 0);
    QCOMPARE(summary(serviceNodes()), before);
  }

  void renameRefusedByTheServiceIsSilentAndDoesNotReload() {
    const QByteArray fault = "{\"method\": \"PATCH\", \"status\": 500, \"body\": \"{}\"}";
    QVERIFY(service_->addFault(fault));
    TestPeer::meshIP(s()) = node("build-server").ip();
    TestPeer::devices(s()).append(marker());
    const QString status = s().statusText();
    dialogs_.promptAnswer = QStringLiteral("nuevo");
    testing::await(s().renameThisDevice());
    // The local name is kept although the service refused it. Status and toasts stay as they were,
    // and the marker still at the end shows that no reload followed.
    QCOMPARE(s().deviceNameController()->text(), "nuevo");
    QCOMPARE(s().statusText(), status);
    QCOMPARE(toastTexts(), QStringList());
    QCOMPARE(s().devices().last(), marker());
  }

  void removalConfirmed() {
    const MeshDevice pc = node("gaming-pc");
    TestPeer::devices(s()).append(marker());
    dialogs_.confirmAnswer = DialogAnswer::yes;
    testing::await(s().removeDevice(pc));

    QCOMPARE(dialogs_.confirmations.size(), 1);
    const Confirmation& asked = dialogs_.confirmations.first();
    QCOMPARE(asked.title, "¿Quitar gaming-pc?");
    QCOMPARE(asked.text, "Se quitará de la red. Solo reaparece si vuelve a registrarse.");
    QCOMPARE(asked.cancelLabel, "Cancelar");
    QCOMPARE(asked.confirmLabel, "Quitar");

    QCOMPARE(s().statusText(), "gaming-pc quitado de la red");
    // The toast is worded more briefly than the status line, and the loop is given time to show
    // it.
    QVERIFY(QTest::qWaitFor([&] { return !toastTexts().isEmpty(); }, 2000));
    QCOMPARE(toastTexts(), QStringList({"gaming-pc quitado"}));
    QCOMPARE(summary(s().devices()), summary(serviceNodes()));
    // Equal lists alone would also pass if the device were still in both, so its absence is
    // checked by id.
    for (const MeshDevice& d : s().devices()) QVERIFY(d.id() != pc.id());
    QVERIFY(!s().busy());
  }

  void removalRefusedByTheServiceReportsAndReloads() {
    const QByteArray fault = QJsonDocument(QJsonObject{
        {"method", "DELETE"}, {"status", 409}, {"body", "{\"error\": \"El nodo está bloqueado\"}"}}).toJson();
    QVERIFY(service_->addFault(fault));
    TestPeer::devices(s()).append(marker());
    dialogs_.confirmAnswer = DialogAnswer::yes;
    // The fault concerns DELETE, so this lookup still works.
    const MeshDevice pc = node("gaming-pc");
    testing::await(s().removeDevice(pc));
    // The user sees the error text from the response body, not the status code.
    QCOMPARE(s().statusText(), "El nodo está bloqueado");
    QVERIFY(QTest::qWaitFor([&] { return !toastTexts().isEmpty(); }, 2000));
    QCOMPARE(toastTexts(), QStringList({"El nodo está bloqueado"}));
    QCOMPARE(summary(s().devices()), summary(serviceNodes()));  // reloaded all the same
    QCOMPARE(node("gaming-pc").id(), pc.id());
  }

  // Each removal's outcome stays on the status line after its reload, also when it reads like
  // the one before it: a second device of the same name, or a second refusal of the same kind.
  void repeatedOutcomeStaysAfterTheReload() {
    testing::await(api().renameNode(token_, node("build-server").id(), QStringLiteral("gaming-pc")));
    // Collected before the first removal, because the controller's list is reloaded after each
    // one. The two differ by id alone, so both removals give the same texts.
    QList<MeshDevice> twins;
    for (const MeshDevice& d : serviceNodes()) {
      if (d.name() == QLatin1String("gaming-pc")) twins << d;
    }
    QCOMPARE(twins.size(), 2);
    dialogs_.confirmAnswer = DialogAnswer::yes;
    for (const MeshDevice& twin : twins) {
      testing::await(s().removeDevice(twin));
      QCOMPARE(s().statusText(), "gaming-pc quitado de la red");
    }
    QCOMPARE(summary(s().devices()), summary(serviceNodes()));

    const QByteArray fault = QJsonDocument(QJsonObject{
        {"method", "DELETE"}, {"status", 409}, {"body", "{\"error\": \"El nodo está bloqueado\"}"}}).toJson();
    // The fault answers both attempts below, so the same refusal arrives twice in a row.
    QVERIFY(service_->addFault(fault));
    const MeshDevice other = s().devices().first();
    for (int attempt = 0; attempt < 2; ++attempt) {
      testing::await(s().removeDevice(other));
      QCOMPARE(s().statusText(), "El nodo está bloqueado");
    }
  }

  void cancelledOrWhileBusy() {
    const MeshDevice pc = node("gaming-pc");
    const QString status = s().statusText();
    for (const DialogAnswer answer : {DialogAnswer::no, DialogAnswer::dismissed}) {
      dialogs_.confirmAnswer = answer;
      testing::await(s().removeDevice(pc));
    }
    // Both times the dialog was shown, so it was the answer that held the removal back.
    QCOMPARE(dialogs_.confirmations.size(), 2);

    Hold hold;
    auto busy = s().run([&]() -> QCoro::Task<> { co_await hold.wait(); });
    QVERIFY(s().busy());
    TestPeer::devices(s()).append(marker());
    // The answer would allow the removal, so what stops it here is the busy controller.
    dialogs_.confirmAnswer = DialogAnswer::yes;
    testing::await(s().removeDevice(pc));
    QCOMPARE(s().devices().last(), marker());  // and no reload either
    // A rename meanwhile changes the local name only.
    TestPeer::meshIP(s()) = node("build-server").ip();
    dialogs_.promptAnswer = QStringLiteral("ocupado");
    testing::await(s().renameThisDevice());
    QCOMPARE(s().deviceNameController()->text(), "ocupado");
    // The service still has the old name, and the address still marks that node as this device.
    QCOMPARE(node("build-server").id(), s().thisDeviceNode()->id());
    // Released before the wait, which would otherwise last until the action limit. The action
    // refers to the local hold, so it has to end before the test returns.
    hold.release();
    QCoro::waitFor(std::move(busy));

    QCOMPARE(node("gaming-pc").id(), pc.id());
    QCOMPARE(s().statusText(), status);
    QCOMPARE(toastTexts(), QStringList());
  }

  void deviceNamedOnlyByItsAddress() {
    const MeshDevice pc = node("gaming-pc");
    // The id of a real node with an empty name: the service removes by id, while the texts fall
    // back to the address.
    const MeshDevice unnamed(pc.id(), "", pc.ip(), "-", true, false, "", "", std::nullopt);
    dialogs_.confirmAnswer = DialogAnswer::yes;
    // Switched after init(), which shows that these texts are chosen when the action runs and not
    // when the controller is built.
    L::setLang(AppLang::en);
    testing::await(s().removeDevice(unnamed));
    QCOMPARE(dialogs_.confirmations.first().title, "Remove " + pc.ip() + "?");
    QCOMPARE(s().statusText(), pc.ip() + " removed from the network");
    QVERIFY(QTest::qWaitFor([&] { return !toastTexts().isEmpty(); }, 2000));
    QCOMPARE(toastTexts(), QStringList({pc.ip() + " removed"}));
  }

  void removalNeedsAnIdAndASession() {
    dialogs_.confirmAnswer = DialogAnswer::yes;
    testing::await(s().removeDevice(MeshDevice("", "Este dispositivo", "100.64.0.9", "-", true, true, "", "", std::nullopt)));
    TestPeer::sessionToken(s()).clear();
    testing::await(s().removeDevice(node("gaming-pc")));
    // Both conditions are checked before the dialog, so the user is not asked about a removal that
    // cannot be carried out.
    QCOMPARE(dialogs_.confirmations.size(), 0);
  }
};

}  // namespace tarnel

QTEST_MAIN(tarnel::DeviceActionsTest)
#include "device_actions_test.moc"
