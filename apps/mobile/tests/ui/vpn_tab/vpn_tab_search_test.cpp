// The device search of the VPN tab on the real QML, headless, on a network of 10,000 devices
// and a few of our own: what the field finds by each field and regardless of case and
// accents, the count, the empty line, Escape, when the field shows, the SSH card left alone,
// the rows' last-seen texts, and the list's place kept through a reload while it filters.
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include "support/generated_network.h"
#include "support/ui_setup.h"
#include "vpn_tab_fixture.h"

using namespace tarnel;
using test::shown;
using test::VpnTabWindow;

namespace {

MeshDevice device(QString id, QString name, QString ip, QString os, QString version,
                  QString dns = QStringLiteral("-")) {
  return MeshDevice(std::move(id), std::move(name), std::move(ip), std::move(dns), true, true, std::move(os),
                    std::move(version), currentInstant());
}

// The generated network and, after it, devices whose fields the cases look for.
QList<MeshDevice> bigNetwork() {
  QList<MeshDevice> list = test::generatedNetwork(10000);
  list << device(QStringLiteral("e1"), QStringLiteral("Estación Núñez"), QStringLiteral("100.127.0.1"),
                 QStringLiteral("windows"), QStringLiteral("11"), QStringLiteral("estacion.mesh.internal"))
       << device(QStringLiteral("e2"), QStringLiteral("NAS"), QStringLiteral("100.127.0.2"), QStringLiteral("linux"),
                 QStringLiteral("bookworm"));
  return list;
}

constexpr int kPlainText = 0;   // Text.PlainText
constexpr int kStyledText = 4;  // Text.StyledText

QString text(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }

// Types as the keyboard does, one key event per character (accented ones included).
void type(QWindow* window, const QString& typed) {
  for (const QChar c : typed) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace

class VpnTabSearchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::useSoftwareRenderer(); }
  void init() {
    test::resetTexts();
    Theme::instance()->setBlendDuration(0);
    state_ = std::make_unique<MeshHomePageState>();
    TestPeer::showTab(*state_);
  }
  void cleanup() {
    tab_.reset();
    state_.reset();
  }

  void findsByEachField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");     // the first row shown
    QTest::addColumn<QString>("nameMark");  // the first row's name as marked ("" when plain)
    QTest::newRow("name") << "device-4242" << 1 << "device-4242" << "<b><u>device-4242</u></b>";
    QTest::newRow("name, part of it") << "ice-999" << 11 << "device-999" << "dev<b><u>ice-999</u></b>";
    QTest::newRow("address") << "100.64.39.1" << 7 << "device-9985" << "device-9985";
    QTest::newRow("DNS name") << "device-77.mesh" << 1 << "device-77" << "device-77";
    QTest::newRow("system label") << "android" << 2000 << "device-4" << "device-4";
    QTest::newRow("system version") << "bookworm" << 1 << "NAS" << "NAS";
    QTest::newRow("case") << "DEVICE-4242" << 1 << "device-4242" << "<b><u>device-4242</u></b>";
    QTest::newRow("accents left out") << "estacion nunez" << 1 << "Estación Núñez" << "<b><u>Estación Núñez</u></b>";
    QTest::newRow("accents typed") << "NÚÑEZ" << 1 << "Estación Núñez" << "Estación <b><u>Núñez</u></b>";
    QTest::newRow("blanks around") << "  nas " << 1 << "NAS" << "<b><u>NAS</u></b>";
  }
  void findsByEachField() {
    QFETCH(QString, typed);
    QFETCH(int, count);
    QFETCH(QString, nameMark);
    show(bigNetwork());
    const int total = state_->deviceSearch()->total();
    QQuickItem* field = tab_->item("deviceSearchField");
    QVERIFY(shown(field));
    field->forceActiveFocus();
    type(tab_->window(), typed);
    tab_->settle();

    QCOMPARE(text(field), typed);
    QCOMPARE(list()->property("count").toInt(), count);
    QCOMPARE(text(tab_->item("deviceCount")), QStringLiteral("%1 / %2").arg(count).arg(total));
    // Said to screen readers as it changes.
    QCOMPARE(test::accessibleName(tab_->item("deviceCountRegion")),
             QStringLiteral("Dispositivos: %1 de %2").arg(count).arg(total));
    QTEST(tab_->inRow(0, "deviceTile")->property("name").toString(), "first");
    QCOMPARE(text(tab_->inRow(0, "deviceName")), nameMark);
    QVERIFY(!shown(tab_->item("noDevices")));
  }

  void addressesAreMarkedInTheSubtitle() {
    show(bigNetwork());
    state_->deviceSearch()->setQuery(QStringLiteral("64.39.15"));
    tab_->settle();
    QCOMPARE(list()->property("count").toInt(), 1);
    QCOMPARE(text(tab_->inRow(0, "deviceSubtitle")), QStringLiteral("100.<b><u>64.39.15</u></b>  ·  Android 1.0"));
    QCOMPARE(tab_->inRow(0, "deviceSubtitle")->property("textFormat").toInt(), kStyledText);
  }

  void nothingLeftThenEscape() {
    show(bigNetwork());
    const int total = state_->deviceSearch()->total();
    QQuickItem* field = tab_->item("deviceSearchField");
    field->forceActiveFocus();
    type(tab_->window(), QStringLiteral("zzz"));
    tab_->settle();
    QCOMPARE(list()->property("count").toInt(), 0);
    QCOMPARE(text(tab_->item("deviceCount")), QStringLiteral("0 / %1").arg(total));
    QVERIFY(shown(tab_->item("noDevices")));
    QCOMPARE(text(tab_->item("noDevices")), QStringLiteral("Ningún dispositivo coincide."));
    QCOMPARE(test::accessibleName(tab_->item("deviceCountRegion")), QStringLiteral("Ningún dispositivo coincide."));

    // Escape empties the field and brings every device back; the field keeps the keyboard.
    QTest::keyClick(tab_->window(), Qt::Key_Escape);
    tab_->settle();
    QCOMPARE(text(field), QString());
    QCOMPARE(state_->deviceSearch()->query(), QString());
    QCOMPARE(list()->property("count").toInt(), total);
    QCOMPARE(text(tab_->item("deviceCount")), QString::number(total));
    QCOMPARE(test::accessibleName(tab_->item("deviceCountRegion")), QStringLiteral("Dispositivos: %1").arg(total));
    QVERIFY(!shown(tab_->item("noDevices")));
    QVERIFY(field->hasActiveFocus());
    // Rows show their names plainly again.
    QCOMPARE(tab_->inRow(0, "deviceName")->property("textFormat").toInt(), kPlainText);

    // An empty list says so in its own words.
    TestPeer::devices(*state_) = {};
    tab_->rebuild();
    state_->deviceSearch()->setQuery(QStringLiteral("x"));
    tab_->settle();
    QCOMPARE(text(tab_->item("noDevices")), QStringLiteral("Ningún dispositivo coincide."));
    state_->deviceSearch()->setQuery({});
    tab_->settle();
    QCOMPARE(text(tab_->item("noDevices")), QStringLiteral("Sin dispositivos cargados."));
  }

  // Shown from nine visible devices on; below that, only once asked for.
  void fieldShownForLongLists() {
    QList<MeshDevice> devices = test::generatedNetwork(8);
    show(devices);
    QCOMPARE(list()->property("count").toInt(), 8);
    QVERIFY(!shown(tab_->item("deviceSearchField")));
    TestPeer::devices(*state_) = test::generatedNetwork(9);
    tab_->rebuild();
    QVERIFY(shown(tab_->item("deviceSearchField")));
    TestPeer::devices(*state_) = devices;
    tab_->rebuild();
    QVERIFY(!shown(tab_->item("deviceSearchField")));

    // Asked for (Ctrl+F in the shell): shown with the keyboard in it; Escape on an empty field
    // puts it away again.
    QMetaObject::invokeMethod(tab_->item("vpnTab"), "findDevice");
    tab_->settle();
    QQuickItem* field = tab_->item("deviceSearchField");
    QVERIFY(shown(field));
    QVERIFY(field->hasActiveFocus());
    type(tab_->window(), QStringLiteral("device-3"));
    tab_->settle();
    QCOMPARE(list()->property("count").toInt(), 1);
    QTest::keyClick(tab_->window(), Qt::Key_Escape);
    tab_->settle();
    QVERIFY(shown(field));
    QTest::keyClick(tab_->window(), Qt::Key_Escape);
    tab_->settle();
    QVERIFY(!shown(field));
    QCOMPARE(list()->property("count").toInt(), 8);
  }

  void findScrollsTheFieldIntoView() {
    show(bigNetwork());
    list()->setProperty("contentY", list()->property("contentY").toReal() + 60000);
    tab_->settle();
    QQuickItem* field = tab_->item("deviceSearchField");
    QVERIFY(field->mapToItem(list(), QPointF()).y() < 0);
    QMetaObject::invokeMethod(tab_->item("vpnTab"), "findDevice");
    tab_->settle();
    const qreal y = field->mapToItem(list(), QPointF()).y();
    QVERIFY2(y >= 0 && y + field->height() <= list()->height(), qPrintable(QString::number(y)));
    QVERIFY(field->hasActiveFocus());
  }

  void sshCardLeftAlone() {
    show(bigNetwork());
    const QString command = text(tab_->item("sshCommand"));
    const QString caption = text(tab_->item("sshCaption"));
    QVERIFY(command.startsWith(QStringLiteral("ssh ")));
    state_->deviceSearch()->setQuery(QStringLiteral("NAS"));
    tab_->settle();
    QCOMPARE(text(tab_->item("sshCommand")), command);
    QCOMPARE(text(tab_->item("sshCaption")), caption);
    QVERIFY(tab_->item("copyHostButton")->isEnabled());
    QCOMPARE(text(tab_->item("deviceCount")).section(u' ', 0, 0), QStringLiteral("1"));

    // A row's actions act on the device it shows, not on the row of that number unfiltered.
    tab_->click(tab_->inRow(0, "copySshButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ssh meshop@100.127.0.2"));
    tab_->click(tab_->inRow(0, "copyIpButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("100.127.0.2"));
  }

  void rowsTellWhenTheyWereLastSeen() {
    QList<MeshDevice> devices = {
        device(QStringLiteral("a"), QStringLiteral("alpha"), QStringLiteral("100.64.0.5"), QStringLiteral("linux"), {}),
        MeshDevice(QStringLiteral("b"), QStringLiteral("beta"), QStringLiteral("100.64.0.6"), QStringLiteral("-"), true,
                   false, QStringLiteral("iOS"), {}, std::nullopt)};
    show(devices);
    QCOMPARE(tab_->inRow(0, "deviceTile")->property("lastSeen").toString(),
             QStringLiteral("Visto por última vez: hace un momento"));
    QCOMPARE(tab_->inRow(1, "deviceTile")->property("lastSeen").toString(),
             QStringLiteral("Visto por última vez: nunca"));
    QQuickItem* tile = tab_->inRow(1, "deviceTile");
    QQmlExpression description(qmlContext(tile), tile, QStringLiteral("Accessible.description"));
    QCOMPARE(description.evaluate().toString(), QStringLiteral("Visto por última vez: nunca"));

    // Nothing new from the service five minutes later: the row tells the time gone by, to the
    // eye and to screen readers.
    TestPeer::lastSeenNow(*state_) = currentInstant() + std::chrono::minutes(5);
    state_->rebuild();
    tab_->settle();
    QQuickItem* first = tab_->inRow(0, "deviceTile");
    QCOMPARE(first->property("lastSeen").toString(), QStringLiteral("Visto por última vez: hace 5 min"));
    QCOMPARE(QQmlExpression(qmlContext(first), first, QStringLiteral("Accessible.description")).evaluate().toString(),
             QStringLiteral("Visto por última vez: hace 5 min"));

    // Hovering the name shows it as a tooltip.
    QQuickItem* name = tab_->inRow(1, "deviceName");
    QTest::mouseMove(tab_->window(), name->mapToScene(QPointF(10, name->height() / 2)).toPoint());
    QObject* tip = test::findObject(tile, QStringLiteral("lastSeenToolTip"));
    QVERIFY(tip);
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), 30000);
    QCOMPARE(tip->property("text").toString(), QStringLiteral("Visto por última vez: nunca"));
  }

  // A reload while the list is filtered and scrolled down: the filter, the rows in view, their
  // place on screen and the focused control all stay.
  void reloadKeepsPlaceFocusAndFilter() {
    QList<MeshDevice> devices = bigNetwork();
    show(devices);
    QQuickItem* field = tab_->item("deviceSearchField");
    field->forceActiveFocus();
    type(tab_->window(), QStringLiteral("device-1"));  // 1,111 rows
    tab_->settle();
    QCOMPARE(list()->property("count").toInt(), 1111);
    list()->setProperty("contentY", list()->property("contentY").toReal() + 20000);
    tab_->settle();
    const QPointF middle(list()->width() / 2, list()->height() / 2);
    const auto rowAt = [&] {
      QQuickItem* content = list()->property("contentItem").value<QQuickItem*>();
      const QPointF at = content->mapFromItem(list(), middle);
      return content->childAt(at.x(), at.y());
    };
    QQuickItem* row = rowAt();
    QVERIFY(row);
    const QString name = row->property("name").toString();
    const qreal y = row->mapToItem(list(), QPointF()).y();
    QQuickItem* button = test::findItem(row, QStringLiteral("copyIpButton"));
    button->forceActiveFocus();

    // The service's new list: a matching device gone above the view, one added, one renamed.
    devices.removeAt(1);
    devices.insert(10, MeshDevice(QStringLiteral("new"), QStringLiteral("device-1-new"), QStringLiteral("100.126.0.1"),
                                  QStringLiteral("-"), true, false, QStringLiteral("linux"), {}, std::nullopt));
    const MeshDevice& old = devices[12];
    devices[12] = MeshDevice(old.id(), QStringLiteral("device-10 renamed"), old.ip(), old.dnsName(), old.approved(),
                             old.online(), old.os(), old.osVersion(), old.lastSeen());
    TestPeer::devices(*state_) = devices;
    tab_->rebuild();

    QCOMPARE(state_->deviceSearch()->query(), QStringLiteral("device-1"));
    QCOMPARE(text(field), QStringLiteral("device-1"));
    QCOMPARE(list()->property("count").toInt(), 1111);
    QCOMPARE(rowAt(), row);
    QCOMPARE(row->property("name").toString(), name);
    QCOMPARE(row->mapToItem(list(), QPointF()).y(), y);
    QVERIFY(button->hasActiveFocus());
  }

 private:
  void show(const QList<MeshDevice>& devices) {
    TestPeer::devices(*state_) = devices;
    tab_ = std::make_unique<VpnTabWindow>(*state_, QSize(760, 900));
  }
  QQuickItem* list() { return tab_->item("deviceList"); }

  std::unique_ptr<MeshHomePageState> state_;
  std::unique_ptr<VpnTabWindow> tab_;
};

QTEST_MAIN(VpnTabSearchTest)
#include "vpn_tab_search_test.moc"
