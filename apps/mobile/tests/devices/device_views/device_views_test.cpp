// The device list as shown, the SSH target and command, and the copy actions, read from a
// controller whose fields the test sets.
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include "controller/device_list_model.h"
#include "support/test_peer.h"
#include "l10n/l10n.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace tarnel {
namespace {

// A fixed instant, so the last-seen times that decide the target order do not depend on the clock
// of the machine.
const Instant kNoon = Instant(sys_days(2026y / December / 18) + hours(12));

// Takes `online` before `approved`, while the MeshDevice constructor takes them the other way
// round; the swap happens in the call below. The defaults give an offline, unapproved record
// without a last-seen time, which scores 0 as an SSH target unless its name adds something, so a
// case spells out just what matters to it. The address is passed on as given, with any blanks or
// prefix.
MeshDevice device(const QString& id, const QString& name, const QString& ip, bool online = false,
                  bool approved = false, std::optional<Instant> lastSeen = std::nullopt,
                  const QString& os = {}) {
  return MeshDevice(id, name, ip, QStringLiteral("-"), approved, online, os, {}, lastSeen);
}

QStringList names(const QList<MeshDevice>& list) {
  QStringList out;
  for (const MeshDevice& d : list) out << d.name();
  return out;
}

}  // namespace

// Runs each case against a fresh controller whose fields are written directly through TestPeer. No
// setter runs on such a write, so the derived getters have to notice the change by themselves, and
// the cases that look at the list model call rebuild() first. Expected texts are Spanish unless a
// case switches the language.
class DeviceViewsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MeshHomePageState> state_;

  // Valid between init() and cleanup(); outside them the pointer is null.
  MeshHomePageState& s() { return *state_; }
  // Replaces the list without calling rebuild(), so the list model still holds its old rows
  // afterwards.
  void setDevices(QList<MeshDevice> devices) { TestPeer::devices(s()) = std::move(devices); }
  void setMeshIP(const QString& ip) { TestPeer::meshIP(s()) = ip; }

 private slots:
  // Qt Test calls it before each test function and before each data row, so no row sees the
  // devices, texts or messages of the one before.
  void init() {
    // The language is static state that outlives the controller. Without the reset, a case that
    // ends in English or Catalan would change the texts the next one expects.
    L::setLang(AppLang::es);
    state_ = std::make_unique<MeshHomePageState>();
    Timings timings;
    // An hour is far longer than a case lasts, so no periodic poll comes due while the test's own
    // field values are in place.
    timings.statusPoll = 1h;
    // Messages are shown one after another, so a short display time lets confirmationTexts() see
    // four of them well within its two-second limit.
    timings.toastVisible = 1ms;
    state_->setTimings(timings);
    state_->attach();
    // Set after attach(), so each case starts from an empty list and no mesh address, whatever
    // attaching left in the fields.
    setDevices({});
    setMeshIP(QStringLiteral("-"));
  }
  void cleanup() { state_.reset(); }

  void thisDeviceEntryIsTheServiceRecordWithTheTunnelState() {
    const MeshDevice own = device("n5", "portatil", "100.64.0.5", /*online=*/false, true, kNoon);
    setDevices({device("n1", "web", "100.64.0.1"), own});
    setMeshIP("100.64.0.5");
    TestPeer::tunnelReady(s()) = true;
    // The lookup returns the record as listed, still offline; the tunnel state is applied just to
    // the entry in the visible list, checked below.
    QCOMPARE(s().thisDeviceNode(), own);
    const QList<MeshDevice> visible = s().visibleDevices();
    QCOMPARE(visible.first(), own.withOnline(true));
    // The record was second in the service's list. It moves to the front and must not appear again
    // at its old place.
    QCOMPARE(names(visible), QStringList({"portatil", "web"}));  // the record only once
  }

  // Computed once per change of what they are derived from: read again, the same list (not a
  // copy); after a change of the devices, the mesh IP, the tunnel state or the language, anew.
  void viewsFollowEveryChangeOfWhatTheyAreDerivedFrom() {
    setDevices({device("n1", "build-server", "100.64.0.1", true)});
    // No record has this address, so the first entry is made up by the controller and takes its
    // name from the current language.
    setMeshIP("100.64.0.9");
    const QList<MeshDevice> first = s().visibleDevices();
    // isSharedWith() compares the storage, not the contents: a list built again with equal entries
    // would fail here. Holding `first` keeps the old storage alive, so its memory cannot be reused
    // by a new list.
    QVERIFY(s().visibleDevices().isSharedWith(first));
    QCOMPARE(names(first), QStringList({"Este dispositivo", "build-server"}));
    QVERIFY(!first[0].online());

    TestPeer::tunnelReady(s()) = true;
    QVERIFY(s().visibleDevices()[0].online());
    L::setLang(AppLang::en);
    QCOMPARE(names(s().visibleDevices()), QStringList({"This device", "build-server"}));
    // The address now belongs to build-server. It becomes this device, so the made-up entry
    // disappears, and since this device is never an SSH target, no candidate is left and the
    // placeholder is returned in English.
    setMeshIP("100.64.0.1");
    QCOMPARE(names(s().visibleDevices()), QStringList({"build-server"}));
    QCOMPARE(s().sshTargetDevice().name(), QStringLiteral("No server available"));
    // Changed in place, as a copy of the list would be.
    TestPeer::devices(s()).append(device("n2", "nas-server", "100.64.0.2"));
    QCOMPARE(names(s().visibleDevices()), QStringList({"build-server", "nas-server"}));
    QCOMPARE(s().sshTargetDevice().name(), QStringLiteral("nas-server"));

    // The list model keeps the list it was given after comparing it with its rows, so the next
    // rebuild finds it unchanged without comparing them again.
    DeviceListModel* model = s().visibleDeviceModel();
    TestPeer::devices(s()).append(device("n3", "web", "100.64.0.3"));
    // The rows are brought up to date here, not by the append above.
    s().rebuild();
    QCOMPARE(model->count(), 3);
    QVERIFY(model->rows().isSharedWith(s().visibleDevices()));
  }

  void thisDeviceEntryIsSynthesisedWhenTheServiceDoesNotListIt() {
    setDevices({device("n1", "web", "100.64.0.1")});
    setMeshIP("100.64.0.9");
    // The tunnel state gives the `online` value of the made-up entry, which counts as approved in
    // both rounds. Its id stays empty, which tells it apart from a service record.
    for (const bool ready : {false, true}) {
      TestPeer::tunnelReady(s()) = ready;
      QCOMPARE(s().thisDeviceNode(), std::nullopt);
      QCOMPARE(s().visibleDevices().first(),
               MeshDevice("", "Este dispositivo", "100.64.0.9", "device.mesh.internal", true, ready,
                          "", "", std::nullopt));
    }
    L::setLang(AppLang::en);
    QCOMPARE(s().visibleDevices().first().name(), "This device");
  }

  void recordsWithoutIdAreNeverThisDevice() {
    // Both records have the mesh address and the one without an id comes first, so taking the
    // first match on the address alone would return "copy".
    setDevices({device("", "copy", "100.64.0.5"), device("n5", "real", "100.64.0.5")});
    setMeshIP("100.64.0.5");
    QCOMPARE(s().thisDeviceNode()->name(), "real");
  }

  void meshIPWithAPrefixMatchesNoRecordAndHidesItsTwin() {
    setDevices({device("n5", "portatil", "100.64.0.5", true, true), device("n1", "web", "100.64.0.1")});
    setMeshIP("100.64.0.5/32");
    QCOMPARE(s().thisDeviceNode(), std::nullopt);
    const QList<MeshDevice> visible = s().visibleDevices();
    QCOMPARE(names(visible), QStringList({"Este dispositivo", "web"}));
    QCOMPARE(visible.first().ip(), "100.64.0.5/32");
    QVERIFY(!s().sshEnabledFor(s().devices().first()));  // never this device, prefix or not
  }

  void eachBareAddressIsShownOnce() {
    setDevices({MeshDevice::fromJson(nlohmann::ordered_json::parse(
                    R"({"ID": "a", "Hostname": "first", "IP": "100.64.0.7/32"})")),
                device("b", "second", "100.64.0.7"), device("c", "third", "10.1.1.1"),
                device("d", "fourth", " 10.1.1.1 ")});
    QCOMPARE(names(s().visibleDevices()), QStringList({"first", "third"}));

    // When a twin is the SSH target it takes the address, in its place before the rest.
    setDevices({device("a", "phone-ish", "100.64.0.7"), device("b", "server", "100.64.0.7", true)});
    // Being online adds 100 to the score, so "b" is the target although "a" comes earlier in the
    // list.
    QCOMPARE(s().sshTargetDevice().id(), "b");
    QCOMPARE(names(s().visibleDevices()), QStringList({"server"}));
  }

  void recordsWithoutAddressAreNeverShown() {
    setDevices({device("a", "nowhere", "-"), device("b", "web", "100.64.0.2")});
    QCOMPARE(names(s().visibleDevices()), QStringList({"web", }));
    QVERIFY(!s().sshEnabledFor(s().devices().first()));
    // The service's records get the same "-" when no address is sent, so the rule above covers
    // them too.
    QCOMPARE(MeshDevice::fromJson(nlohmann::ordered_json::object()).ip(), "-");
  }

  // The mesh address is still the "-" from init(). No entry for this device is put in front then,
  // and the list holds just the two records.
  void withoutMeshIPEveryMeshDeviceMayBeTheTarget() {
    setDevices({device("a", "box", "100.64.0.2"), device("b", "lan", "192.168.1.2", true, true)});
    QVERIFY(s().sshEnabledFor(s().devices().first()));
    // Online and approved would give "lan" 120 points against 0 for "box", but a device outside
    // the block is left out before scores count.
    QVERIFY(!s().sshEnabledFor(s().devices().last()));  // outside 100.64.0.0/10
    QCOMPARE(s().sshTargetDevice().id(), "a");
    QCOMPARE(names(s().visibleDevices()), QStringList({"box", "lan"}));
  }

  void iPhonesAreNeverTargets() {
    // The odd capitals show that the name is matched without regard to case. Online and approved,
    // the device would score 120, so its exclusion comes from the name and not from a low score.
    setDevices({device("a", "iPHONE de Ana", "100.64.0.2", true, true)});
    QVERIFY(!s().sshEnabledFor(s().devices().first()));
    const MeshDevice target = s().sshTargetDevice();
    // With no candidate the getter returns a placeholder record rather than nothing. Its "-"
    // address is what keeps SSH disabled for it, so callers need no separate check.
    QCOMPARE(target, MeshDevice("", "Sin servidor disponible", "-", "-", false, false, "", "", std::nullopt));
    QVERIFY(!s().sshEnabledFor(target));
    QCOMPARE(names(s().visibleDevices()), QStringList({"iPHONE de Ana"}));
    const QVariantMap card = s().sshTargetMap();
    QCOMPARE(card.value("enabled").toBool(), false);
    QCOMPARE(card.value("host").toString(), "-");
    // When the target is not enabled, the command field of the card holds a hint for the user, not
    // a command to run.
    QCOMPARE(card.value("command").toString(), "Conecta un servidor Linux o Mac a tu red");
  }

  void scores() {
    // Online adds 100, approved 20 and a server word in the name 10, once however many such words
    // there are. The last case adds up all three: 100 + 20 + 10 = 130.
    const std::pair<MeshDevice, int> cases[] = {
        {device("a", "box", "100.64.0.2"), 0},
        {device("a", "My MacBook", "100.64.0.2"), 10},
        {device("a", "imac-linux-server-desktop", "100.64.0.2"), 10},
        {device("a", "box", "100.64.0.2", false, true), 20},
        {device("a", "box", "100.64.0.2", true), 100},
        {device("a", "DESKTOP", "100.64.0.2", true, true), 130},
    };
    for (const auto& [d, score] : cases) QCOMPARE(s().sshTargetScore(d), score);
  }

  void targetOrder_data() {
    QTest::addColumn<QList<MeshDevice>>("devices");
    QTest::addColumn<QString>("target");
    // 100 points for online against 20 for approved.
    QTest::newRow("online unapproved beats offline approved")
        << QList{device("a", "box-a", "100.64.0.2", false, true), device("b", "box-b", "100.64.0.3", true)}
        << "b";
    QTest::newRow("a server word adds 10")
        << QList{device("a", "box", "100.64.0.2"), device("b", "Mac mini", "100.64.0.3")} << "b";
    // Both score 0, so the last-seen time decides.
    QTest::newRow("later last seen first")
        << QList{device("a", "box-a", "100.64.0.2", false, false, kNoon - 1min),
                 device("b", "box-b", "100.64.0.3", false, false, kNoon)}
        << "b";
    // A missing time ranks below a known one, even one that is a day old.
    QTest::newRow("no last seen last")
        << QList{device("a", "box-a", "100.64.0.2"),
                 device("b", "box-b", "100.64.0.3", false, false, kNoon - 24h)}
        << "b";
    // The scores are 120, 120 and 130. The score is compared before the last-seen time, so "c"
    // wins although it was seen an hour earlier and comes last in the list.
    QTest::newRow("a server word wins after a better-seen device")
        << QList{device("a", "box", "100.64.0.2", true, true, kNoon),
                 device("b", "box-b", "100.64.0.4", true, true, kNoon),
                 device("c", "Linux box", "100.64.0.3", true, true, kNoon - 1h)}
        << "c";
    // Equal scores and no times leave the name to decide. Compared by character code, "Beta" would
    // come first, since capitals sort before small letters.
    QTest::newRow("names case-blind")
        << QList{device("a", "Beta", "100.64.0.2"), device("b", "alpha", "100.64.0.3")} << "b";
    QTest::newRow("never outside the block or this device")
        << QList{device("a", "server", "100.128.0.1", true, true), device("b", "server", "100.64.0.9", true),
                 device("c", "box", "100.64.0.3")}
        << "c";
  }
  void targetOrder() {
    QFETCH(QList<MeshDevice>, devices);
    QFETCH(QString, target);
    setMeshIP("100.64.0.9");
    setDevices(devices);
    QCOMPARE(s().sshTargetDevice().id(), target);
    // Index 0 is this device, either made up or, in the last row, the record "b". The target
    // follows even where the service listed it later.
    QCOMPARE(s().visibleDevices().at(1).id(), target);  // right after this device
  }

  void sshUserAndCommand() {
    // The blanks and the prefix stay in the record; sshCommand() has to remove them.
    const MeshDevice server = device("a", "server", " 100.64.0.2/32 ");
    // A field of blanks counts as empty, so the default user is taken.
    s().sshUserController()->setText("   ");
    QCOMPARE(s().effectiveSSHUser(), "meshop");
    QCOMPARE(s().sshCommand(server), "ssh meshop@100.64.0.2");
    s().sshUserController()->setText(" ana maría ");
    QCOMPARE(s().sshCommand(server), "ssh ana maría@100.64.0.2");
  }

  // The parts of a mesh address may have blanks around them and still read as numbers; pasted
  // into a shell, a blank or a line break would end the address and start another word or
  // command. The copied command is one word after the user: the address without them.
  void aCommandIsOneAddressWhateverBlanksTheServiceSent_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("line break") << "100.64.0\n.5";
    QTest::newRow("carriage return and tab") << "100.64.0.\r\t5";
    QTest::newRow("spaces") << "100 . 64 .0. 5";
    // The character lies outside Latin-1, so the text is given as UTF-16.
    QTest::newRow("line separator") << QString::fromUtf16(u"100.64.0\u2028.5");
    QTest::newRow("byte-order mark") << QString::fromUtf16(u"100.64.0.\uFEFF5");
  }
  void aCommandIsOneAddressWhateverBlanksTheServiceSent() {
    QFETCH(QString, address);
    // The address goes through fromJson() as a service answer would, so the blanks that reach the
    // command are those the reader leaves in the record.
    const nlohmann::ordered_json node = {{"ID", "a"}, {"Hostname", "server"}, {"IPAddress", address.toStdString()}};
    setDevices({MeshDevice::fromJson(node)});
    const MeshDevice target = s().sshTargetDevice();
    QVERIFY(s().sshEnabledFor(target));
    // Copying is a coroutine; waiting for its end makes sure the clipboard is filled before it is
    // read.
    QCoro::waitFor(s().copySSH(target));
    QCOMPARE(QGuiApplication::clipboard()->text(), "ssh meshop@100.64.0.5");
  }

  void shownNameIsTheGivenOneOrTheHostName() {
    QCOMPARE(s().deviceNameShown(), QSysInfo::machineHostName());
    s().deviceNameController()->setText("  sala  ");
    QCOMPARE(s().deviceNameShown(), "sala");
  }

  void copyPutsExactlyTheTextOnTheClipboard() {
    setDevices({device("a", "server", "100.64.0.2/24", true, true, std::nullopt, "linux")});
    // A spy records just the signals sent after it is made, so it has to exist before the first
    // copy.
    QSignalSpy toasts(s().toast(), &ToastQueue::shown);
    QCoro::waitFor(s().copySSH(s().sshTargetDevice()));
    QCOMPARE(QGuiApplication::clipboard()->text(), "ssh meshop@100.64.0.2");
    QCOMPARE(toasts.takeFirst().at(0).toString(), "Copiado: SSH");

    s().copyTargetHost();
    QCOMPARE(QGuiApplication::clipboard()->text(), "100.64.0.2");

    // Nothing to copy without a host: the clipboard keeps what it had, no message.
    QCoro::waitFor(s().copySSH(device("b", "nowhere", "-")));
    QCoro::waitFor(s().copyHost(device("b", "nowhere", "-")));
    // The mesh address is still the "-" set by init(), so nothing is copied here either.
    s().copyMeshIP();
    QCOMPARE(QGuiApplication::clipboard()->text(), "100.64.0.2");
  }

  void confirmationTexts_data() {
    QTest::addColumn<AppLang>("lang");
    // The texts stand in the order of the calls in confirmationTexts(): port, user, mesh address,
    // host.
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("es") << AppLang::es
                        << QStringList{"Copiado: puerto", "Copiado: usuario", "Copiado: IP", "Copiado: host"};
    QTest::newRow("ca") << AppLang::ca
                        << QStringList{"Copiat: puerto", "Copiat: usuari", "Copiat: IP", "Copiat: host"};
    QTest::newRow("en") << AppLang::en
                        << QStringList{"Copied: puerto", "Copied: user", "Copied: IP", "Copied: host"};
  }
  void confirmationTexts() {
    QFETCH(AppLang, lang);
    QFETCH(QStringList, expected);
    L::setLang(lang);
    setMeshIP("100.64.0.9");
    setDevices({device("a", "server", "100.64.0.2", true)});
    QSignalSpy toasts(s().toast(), &ToastQueue::shown);
    // The clipboard holds one text at a time, so it is read right after each copy and the four
    // readings are compared together.
    QStringList clipboard;
    s().copySSHPort();
    clipboard << QGuiApplication::clipboard()->text();
    s().copySSHUser();
    clipboard << QGuiApplication::clipboard()->text();
    s().copyMeshIP();
    clipboard << QGuiApplication::clipboard()->text();
    s().copyTargetHost();
    clipboard << QGuiApplication::clipboard()->text();
    QCOMPARE(clipboard, QStringList({"22", "meshop", "100.64.0.9", "100.64.0.2"}));
    // The copies come faster than their messages, which are shown in turn. The wait runs the event
    // loop until all four have appeared, or gives up after two seconds.
    QVERIFY(QTest::qWaitFor([&] { return toasts.size() == expected.size(); }, 2000));
    QStringList shown;
    for (const QList<QVariant>& args : toasts) shown << args.at(0).toString();
    QCOMPARE(shown, expected);
  }

  void listModelFollowsTheControllerRows() {
    setDevices({device("n5", "portatil", "100.64.0.5"), device("a", "server", "100.64.0.2", true),
                device("b", "printer", "192.168.1.9")});
    setMeshIP("100.64.0.5");
    // The fields were written directly, so the model needs a rebuild before its rows match the
    // list.
    s().rebuild();
    DeviceListModel* model = s().visibleDeviceModel();
    QCOMPARE(model->rows(), s().visibleDevices());
    QCOMPARE(model->count(), 3);
    auto flag = [&](int row, DeviceListModel::Role role) { return model->data(model->index(row), role).toBool(); };
    // This device: copy IP, no SSH, no removal. A device outside the block: copy IP, no SSH.
    QVERIFY(flag(0, DeviceListModel::CanCopyIpRole) && !flag(0, DeviceListModel::SshEnabledRole));
    QVERIFY(!flag(0, DeviceListModel::CanRemoveRole));
    QVERIFY(flag(1, DeviceListModel::SshEnabledRole) && flag(1, DeviceListModel::CanRemoveRole));
    QVERIFY(flag(2, DeviceListModel::CanCopyIpRole) && !flag(2, DeviceListModel::SshEnabledRole));
    // The record has no operating system, so it gets the general icon.
    QCOMPARE(model->data(model->index(1), DeviceListModel::IconRole).toString(), "devices_other");

    // Attached after the first rebuild, so they count just the changes made from here on.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy updates(model, &QAbstractItemModel::dataChanged);
    s().rebuild();  // nothing changed
    QCOMPARE(resets.size() + updates.size(), 0);
    TestPeer::tunnelReady(s()) = true;
    s().rebuild();
    // The tunnel state touches one entry, so one row is reported as changed and the others keep
    // their views undisturbed.
    QCOMPARE(updates.size(), 1);
    QCOMPARE(updates.first().at(0).toModelIndex().row(), 0);
    setDevices({});
    s().rebuild();
    // The two surplus rows are taken out without a model reset, which would make attached views
    // rebuild and lose their place. The mesh address is still set, so one made-up entry for this
    // device remains.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(model->count(), 1);
    QCOMPARE(model->rows(), s().visibleDevices());
  }
};

}  // namespace tarnel

// Creates the application object before the tests run, which the clipboard needs. The include
// after it brings in the generated meta-object code, needed because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_MAIN(tarnel::DeviceViewsTest)
#include "device_views_test.moc"
