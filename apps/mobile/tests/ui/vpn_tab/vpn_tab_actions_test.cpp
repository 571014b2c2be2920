// Renaming this device and removing devices from the VPN tab, through its dialogs, against the
// local account service: with and without the service's record of this device, names that
// change nothing, the keyboard, a removal confirmed, refused, cancelled and while busy.
#include <QColor>
#include <QtTest>

#include "devices/node_list_reader.h"
#include "net/account_client.h"
#include "account_service_process.h"
#include "support/await.h"
#include "vpn_tab_fixture.h"

using namespace tarnel;
using test::shown;
using test::VpnTabWindow;
using tarnel::testing::await;

// Qt Test calls init() and cleanup() around each test function, and around each data row of those
// that have rows. The service process is shared by the whole run, while the state, the tab and the
// signed-in account are new each time, so a test may rename or remove devices without upsetting
// the next. Checks compare two sides: what the tab shows, and what the service itself returns when
// asked directly.
class VpnTabActionsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Has to come before the first Quick window is created, as the backend cannot be changed
    // afterwards.
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    service_ = std::make_unique<tarnel::testing::AccountServiceProcess>();
    QVERIFY(service_->running());
  }
  void cleanupTestCase() { service_.reset(); }

  void init() {
    // The tests compare literal Spanish texts, so the language is fixed before the tab is built.
    L::setLang(AppLang::es);
    QmlTexts::instance()->sync();
    // The service outlives each test, so a fault left by removeRefusedByTheService would otherwise
    // still be there for later ones.
    QVERIFY(service_->clearFaults());
    state_ = std::make_unique<MeshHomePageState>();
    state_->setAccountServiceUrl(service_->base());
    TestPeer::showTab(*state_);
    // Each test signs in a new account: a fresh demo network of its own.
    const QString email = QStringLiteral("vpntab%1@example.org").arg(++accounts_);
    // The order matters: the service has a code to wait for only after the request, and the token
    // that the code buys must be in the state before refresh() can load the account's devices.
    await(api().requestOTP(email));
    const QString code = service_->waitForCode(email);
    QVERIFY(!code.isEmpty());
    TestPeer::sessionToken(*state_) = await(api().verifyOTP(email, code, QString())).token;
    await(state_->refresh());
    // The tests look up studio-mac and gaming-pc by name, so a list that failed to load should
    // stop the test here.
    QVERIFY(state_->deviceCount() >= 4);
  }
  // What an action started (the list's reload after a removal) ends before its controller goes.
  void cleanup() {
    // The tab was built on a reference to the state, so it goes first. The state then stays alive
    // until its running action ends, for at most 30 seconds.
    tab_.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!state_->busy(), 30000);
    state_.reset();
  }

  void renameWithTheServiceRecord() {
    const MeshDevice own = *node(QStringLiteral("studio-mac"));
    // Giving the state the address of studio-mac makes that record this device, so the rename has
    // something to change in the service.
    TestPeer::meshIP(*state_) = own.ip();
    QObject* dialog = openRename();
    QCOMPARE(dialog->property("hint").toString(), QStringLiteral("Así te verán los demás dispositivos."));
    QCOMPARE(field()->property("text").toString(), state_->deviceNameShown());  // the host name
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Nombre de este dispositivo"));

    // Enter in the field saves like the button.
    field()->setProperty("text", QStringLiteral("  estudio  "));
    // The key press is sent to the window and reaches whichever item has the focus, so without
    // this check a lost focus would look like a failed save.
    QVERIFY(field()->hasActiveFocus());
    QTest::keyClick(tab_->window(), Qt::Key_Return);
    // The record is found by its identifier because its name is what changes. Each poll asks the
    // service again, and the expected name has lost the blanks typed around it.
    QVERIFY(QTest::qWaitFor([&] { return nodeWithId(own.id())->name() == QStringLiteral("estudio"); }, 5000));
    QCOMPARE(state_->deviceNameController()->text(), QStringLiteral("estudio"));
    QCOMPARE(tab_->item("namePill")->property("value").toString(), QStringLiteral("estudio"));
    // Reloaded once the service took it: this device's row shows the new name.
    QVERIFY(QTest::qWaitFor([&] { return rowNamed(QStringLiteral("estudio")) == 0; }, 5000));
  }

  void renameWithoutTheServiceRecord() {
    // The state gets an address that is not taken from any service record, so the rename can only
    // be kept locally; the hint then says that it applies on reconnecting.
    TestPeer::meshIP(*state_) = QStringLiteral("100.99.0.1");
    const QStringList before = hostnames();
    QObject* dialog = openRename();
    QCOMPARE(dialog->property("hint").toString(),
             QStringLiteral("Así te verán los demás dispositivos. Se aplica al reconectar."));
    field()->setProperty("text", QStringLiteral("portátil"));
    tab_->click(tab_->overlayItem(QStringLiteral("promptDialogOk")));
    QCOMPARE(state_->deviceNameController()->text(), QStringLiteral("portátil"));
    QCOMPARE(rowNamed(QStringLiteral("Este dispositivo")), 0);  // the synthesised entry
    // Leaves time for a rename request sent by mistake to reach the service before the names are
    // compared with those taken at the start.
    tab_->settle(100);
    QCOMPARE(hostnames(), before);
  }

  // The first three rows press the accept button and must still change nothing. The last types a
  // name that would be valid and cancels.
  void namesThatChangeNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("the same name with blanks around") << "  casa " << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("cancelled") << "otra" << true;
  }
  void namesThatChangeNothing() {
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    const MeshDevice own = *node(QStringLiteral("studio-mac"));
    TestPeer::meshIP(*state_) = own.ip();
    // The local name is "casa" while the service still says studio-mac. The difference is
    // deliberate: if accepting "  casa " sent a rename, the record would turn into "casa" and the
    // check by identifier below would catch it.
    state_->deviceNameController()->setText(QStringLiteral("casa"));
    openRename();
    field()->setProperty("text", typed);
    tab_->click(tab_->overlayItem(cancel ? QStringLiteral("promptDialogCancel") : QStringLiteral("promptDialogOk")));
    QVERIFY(!tab_->openDialog(QStringLiteral("promptDialog")));
    QCOMPARE(state_->deviceNameController()->text(), QStringLiteral("casa"));
    tab_->settle(100);
    QCOMPARE(nodeWithId(own.id())->name(), QStringLiteral("studio-mac"));
    QVERIFY(!state_->busy());
  }

  void removeConfirmed() {
    // Needed before openRemove(), which looks for the row in an open tab and, unlike openRename(),
    // does not open one.
    showTab();
    const int before = tab_->item("deviceList")->property("count").toInt();
    QObject* dialog = openRemove(QStringLiteral("gaming-pc"));
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("¿Quitar gaming-pc?"));
    QCOMPARE(dialog->property("text").toString(), QStringLiteral("Se quitará de la red. Solo reaparece si vuelve a registrarse."));
    QCOMPARE(tab_->overlayItem(QStringLiteral("confirmDialogConfirm"))->property("text").toString(), QStringLiteral("Quitar"));
    // "Quitar" is the filled button, "Cancelar" the plain one.
    QVERIFY(tab_->overlayItem(QStringLiteral("confirmDialogConfirm"))->property("fill").value<QColor>().alpha() > 0);
    QCOMPARE(tab_->overlayItem(QStringLiteral("confirmDialogCancel"))->property("fill").value<QColor>().alpha(), 0);
    tab_->click(tab_->overlayItem(QStringLiteral("confirmDialogConfirm")));
    // The removal runs asynchronously, so the row is polled until it is gone before the texts and
    // the count are read.
    QVERIFY(QTest::qWaitFor([&] { return rowNamed(QStringLiteral("gaming-pc")) < 0; }, 5000));
    QCOMPARE(state_->statusText(), QStringLiteral("gaming-pc quitado de la red"));
    QCOMPARE(state_->toast()->message(), QStringLiteral("gaming-pc quitado"));
    QCOMPARE(tab_->item("deviceList")->property("count").toInt(), before - 1);
    // Asks the service itself, since a row could vanish from the list without the device being
    // removed.
    QVERIFY(!node(QStringLiteral("gaming-pc")));
  }

  void removeRefusedByTheService() {
    showTab();
    const QString id = node(QStringLiteral("gaming-pc"))->id();
    // The fault matches this device's path and the DELETE method only, so the rename and the list
    // requests below still get real answers. Its body is JSON dumped to a string, nested in the
    // fault's own JSON.
    const Json fault = {{"path", "/api/v1/account/nodes/" + id.toStdString()},
                        {"method", "DELETE"},
                        {"status", 403},
                        {"body", Json{{"error", "No puedes quitar este nodo"}}.dump()}};
    QVERIFY(service_->addFault(QByteArray::fromStdString(fault.dump())));
    // Changed elsewhere meanwhile: the reload after the failure shows it.
    await(api().renameNode(state_->sessionToken(), node(QStringLiteral("studio-mac"))->id(), QStringLiteral("studio-renamed")));
    openRemove(QStringLiteral("gaming-pc"));
    tab_->click(tab_->overlayItem(QStringLiteral("confirmDialogConfirm")));
    // The rename went straight to the service, past the state, so the new name can show up in the
    // tab only through a reload.
    QVERIFY(QTest::qWaitFor([&] { return rowNamed(QStringLiteral("studio-renamed")) >= 0; }, 5000));
    QCOMPARE(state_->statusText(), QStringLiteral("No puedes quitar este nodo"));
    QCOMPARE(state_->toast()->message(), QStringLiteral("No puedes quitar este nodo"));
    QCOMPARE(tab_->item("statusLine")->property("text").toString(), QStringLiteral("No puedes quitar este nodo"));
    // A refused removal must leave the row in place even after the reload.
    QVERIFY(rowNamed(QStringLiteral("gaming-pc")) >= 0);
  }

  void removeCancelledOrWhileBusy_data() {
    QTest::addColumn<bool>("busy");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed while another action runs") << true;
  }
  void removeCancelledOrWhileBusy() {
    QFETCH(bool, busy);
    showTab();
    const QString status = state_->statusText();
    // No real action runs: the flag alone stands for one. The tab is rebuilt afterwards, so it
    // starts out with the flag already set.
    TestPeer::busy(*state_) = busy;
    tab_->rebuild();
    openRemove(QStringLiteral("gaming-pc"));
    tab_->click(tab_->overlayItem(busy ? QStringLiteral("confirmDialogConfirm") : QStringLiteral("confirmDialogCancel")));
    // Nothing is expected to happen, so there is no condition to poll for; a fixed pause gives an
    // unwanted removal time to show.
    tab_->settle(150);
    QVERIFY(!tab_->openDialog(QStringLiteral("confirmDialog")));
    QCOMPARE(state_->statusText(), status);
    QVERIFY(node(QStringLiteral("gaming-pc")));
    QVERIFY(rowNamed(QStringLiteral("gaming-pc")) >= 0);
    // Without this, cleanup() would wait its full 30 seconds for the state to stop being busy and
    // then fail.
    TestPeer::busy(*state_) = false;  // the other action ends
  }

  void deviceNamedOnlyByItsAddress() {
    // The identifier and address come from the real record, so the service can carry out the
    // removal although the state's copy has no name.
    const MeshDevice gaming = *node(QStringLiteral("gaming-pc"));
    const QString ip = gaming.ip();
    // A record whose name is empty, with the service's identifier.
    TestPeer::devices(*state_) = {MeshDevice(gaming.id(), QString(), ip, QStringLiteral("-"), true,
                                             false, QString(), QString(), std::nullopt)};
    showTab();
    QCOMPARE(tab_->item("deviceList")->property("count").toInt(), 1);
    QVERIFY(shown(tab_->inRow(0, "removeButton")));
    tab_->click(tab_->inRow(0, "removeButton"));
    QObject* dialog = waitForDialog(QStringLiteral("confirmDialog"));
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("¿Quitar %1?").arg(ip));
    tab_->click(tab_->overlayItem(QStringLiteral("confirmDialogConfirm")));
    // With an empty name, the title, the status and the toast must all fall back to the address.
    QVERIFY(QTest::qWaitFor([&] { return state_->statusText() == ip + QStringLiteral(" quitado de la red"); }, 5000));
    QCOMPARE(state_->toast()->message(), ip + QStringLiteral(" quitado"));
  }

 private:
  AccountApiClient api() const { return state_->accountApi(); }

  // Fetches the list from the service on each call instead of reading the state's copy, so the
  // helpers built on it see what is really stored.
  QList<MeshDevice> serviceDevices() { return NodeListReader().read(await(api().nodes(state_->sessionToken()))); }

  // The service's device named `name`, or nothing.
  std::optional<MeshDevice> node(const QString& name) {
    for (const MeshDevice& device : serviceDevices())
      if (device.name() == name) return device;
    return std::nullopt;
  }
  // For tests that rename a device, where a search by name would lose it.
  std::optional<MeshDevice> nodeWithId(const QString& id) {
    for (const MeshDevice& device : serviceDevices())
      if (device.id() == id) return device;
    return std::nullopt;
  }

  QStringList hostnames() {
    QStringList names;
    for (const MeshDevice& device : serviceDevices()) names << device.name();
    return names;
  }

  void showTab() {
    // Built on first use, so a test can set up the address or the device name before the tab first
    // reads them. Later calls keep the same window.
    if (!tab_) tab_ = std::make_unique<VpnTabWindow>(*state_);
  }
  QQuickItem* field() { return tab_->overlayItem(QStringLiteral("promptField")); }

  QObject* waitForDialog(const QString& name) {
    QObject* dialog = nullptr;
    // The polling condition also stores the dialog it finds, so the pointer is set when the wait
    // succeeds. A timeout of 3 seconds gives null.
    return QTest::qWaitFor([&] { return (dialog = tab_->openDialog(name)) != nullptr; }, 3000) ? dialog : nullptr;
  }
  QObject* openRename() {
    showTab();
    tab_->click(tab_->item("namePill"));
    QObject* dialog = waitForDialog(QStringLiteral("promptDialog"));
    // Ends the whole run. QVERIFY is no substitute here, because on failure it does a plain
    // return, which a function with a result cannot do.
    if (!dialog) qFatal("no rename dialog");
    return dialog;
  }
  QObject* openRemove(const QString& name) {
    // The row number is looked up just before the click, as rows move when the list reloads.
    const int row = rowNamed(name);
    if (row < 0) qFatal("no row %s", qPrintable(name));
    tab_->click(tab_->inRow(row, "removeButton"));
    QObject* dialog = waitForDialog(QStringLiteral("confirmDialog"));
    if (!dialog) qFatal("no confirmation");
    return dialog;
  }
  // The row of the device list showing that name, or -1.
  int rowNamed(const QString& name) {
    // Lets pending updates reach the list before it is read. If two rows show the same name, the
    // first one wins.
    tab_->settle();
    const int count = tab_->item("deviceList")->property("count").toInt();
    for (int i = 0; i < count; ++i)
      if (QQuickItem* label = tab_->inRow(i, "deviceName"); label && label->property("text").toString() == name) return i;
    return -1;
  }

  // Members are destroyed in reverse order, so the tab goes before the state and the state before
  // the service, the same order cleanup() and cleanupTestCase() follow.
  std::unique_ptr<tarnel::testing::AccountServiceProcess> service_;
  std::unique_ptr<MeshHomePageState> state_;
  std::unique_ptr<VpnTabWindow> tab_;
  // Not reset by init(): the service keeps its accounts between tests, so the number must keep
  // growing for each sign-in to use a new address.
  int accounts_ = 0;
};

QTEST_MAIN(VpnTabActionsTest)
#include "vpn_tab_actions_test.moc"
