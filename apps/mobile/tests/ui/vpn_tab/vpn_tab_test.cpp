// The VPN tab on the real QML, headless: what the status card, the chips, the SSH card and the
// device rows show for the controller's fields, what stays usable while an action runs, the
// line limits by text scale, the copy actions with the keyboard and the mouse, and what a rebuild
// notifies.
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "support/ui_setup.h"
#include "vpn_tab_fixture.h"

using namespace tarnel;
using test::shown;
using test::VpnTabWindow;

namespace {

MeshDevice device(QString id, QString name, QString ip, bool online = true, QString os = QStringLiteral("linux")) {
  return MeshDevice(std::move(id), std::move(name), std::move(ip), QStringLiteral("x.mesh.internal"), true,
                    online, std::move(os), QString(), std::nullopt);
}

const QString kThisIp = QStringLiteral("100.64.0.2");

// This device's record, a Linux server, a device outside the mesh range, a duplicate address.
QList<MeshDevice> network() {
  return {device(QStringLiteral("n1"), QStringLiteral("laptop"), kThisIp, true, QStringLiteral("windows")),
          device(QStringLiteral("n2"), QStringLiteral("build-server"), QStringLiteral("100.70.1.5")),
          device(QStringLiteral("n3"), QStringLiteral("printer"), QStringLiteral("192.168.1.9"), false),
          device(QStringLiteral("n4"), QStringLiteral("build-server old"), QStringLiteral("100.70.1.5"))};
}

QString text(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }
QColor colorOf(QQuickItem* item, const char* property = "color") { return item->property(property).value<QColor>(); }
bool usable(QQuickItem* item) { return shown(item) && item->isEnabled(); }

// The controller's properties whose signals were emitted since the last take(), in their order.
class Notified {
 public:
  explicit Notified(MeshHomePageState& state) {
    const QMetaObject& type = MeshHomePageState::staticMetaObject;
    for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
      const QMetaProperty property = type.property(i);
      if (property.hasNotifySignal())
        spies_.emplace_back(property.name(), std::make_unique<QSignalSpy>(&state, property.notifySignal()));
    }
  }
  QStringList take() {
    QStringList names;
    for (auto& [name, spy] : spies_) {
      if (!spy->isEmpty()) names << name;
      spy->clear();
    }
    return names;
  }

 private:
  std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies_;
};

}  // namespace

class VpnTabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::useSoftwareRenderer(); }
  void init() {
    test::resetTexts();
    Theme::instance()->setBlendDuration(0);
    Theme::instance()->setDark(true, false);
    Theme::instance()->setTextScale(1.0);
    state_ = std::make_unique<MeshHomePageState>();
    TestPeer::showTab(*state_);
  }
  // As the screen's removal does first: a dialog still open ends dismissed and the review page
  // closes, so that no action stays waiting on a controller that is gone. The page's wait ends
  // on the next turn of the event loop.
  void cleanup() {
    state_->detach();
    QCoreApplication::processEvents();
    state_.reset();
  }

  void disconnectedWithTheDeclarationAccepted() {
    VpnTabWindow tab(*state_);
    const TarnelColors& tono = Theme::instance()->tono();
    QCOMPARE(text(tab.item("headline")), QStringLiteral("Desconectado"));
    QCOMPARE(colorOf(tab.item("tunnelDot")), tono.pending);
    QCOMPARE(text(tab.item("mainButton")), QStringLiteral("Conectar"));
    QCOMPARE(tab.item("mainButton")->property("iconName").toString(), QStringLiteral("vpn_lock"));
    QVERIFY(usable(tab.item("mainButton")));
    QVERIFY(!shown(tab.item("consentPendingCard")));
    QVERIFY(!shown(tab.item("relayNotice")));
    QVERIFY(!shown(tab.item("busySpinner")));

    const struct { const char* label; const char* value; QColor tint; } chips[] = {
        {"VPN", "apagada", tono.pending}, {"Motor", "pendiente", tono.pending}, {"Control", "127.0.0.1", tono.info}};
    for (int i = 0; i < 3; ++i) {
      QQuickItem* chip = tab.item(QStringLiteral("diagnosticChip%1").arg(i));
      QVERIFY(shown(chip));
      QCOMPARE(chip->property("label").toString(), QString::fromUtf8(chips[i].label));
      QCOMPARE(chip->property("value").toString(), QString::fromUtf8(chips[i].value));
      QCOMPARE(colorOf(chip, "tint"), chips[i].tint);
    }

    // Pressing the button tells where the VPN runs.
    tab.click(tab.item("mainButton"));
    QCOMPARE(state_->statusText(), QStringLiteral("En Windows, la VPN la lleva el servicio tarnel (tarnel install)"));
    QCOMPARE(text(tab.item("statusLine")), state_->statusText());
  }

  void deferredDeclaration() {
    TestPeer::consentAccepted(*state_) = false;
    VpnTabWindow tab(*state_);
    QQuickItem* card = tab.item("consentPendingCard");
    QVERIFY(shown(card));
    QVERIFY(card->mapToScene({0, 0}).y() < tab.item("statusCard")->mapToScene({0, 0}).y());
    QVERIFY(!tab.item("mainButton")->isEnabled());
    QCOMPARE(text(tab.item("mainButton")), QStringLiteral("Conectar"));

    // The card's button opens the declaration's review page.
    tab.click(tab.item("consentReview"));
    QVERIFY(state_->consentPageOpen());

    TestPeer::vpnConnected(*state_) = true;
    tab.rebuild();
    QCOMPARE(text(tab.item("mainButton")), QStringLiteral("Desconectar"));
    QCOMPARE(tab.item("mainButton")->property("iconName").toString(), QStringLiteral("power_settings_new"));
    QVERIFY(usable(tab.item("mainButton")));
  }

  void busyKeepsCopyingAndSelectingUsable() {
    TestPeer::meshIP(*state_) = kThisIp;
    TestPeer::devices(*state_) = network();
    TestPeer::sessionToken(*state_) = QStringLiteral("token");
    TestPeer::busy(*state_) = true;
    TestPeer::vpnConnected(*state_) = true;
    VpnTabWindow tab(*state_);
    QVERIFY(shown(tab.item("busySpinner")));
    QVERIFY(!tab.item("mainButton")->isEnabled());  // even "Desconectar"
    QCOMPARE(text(tab.item("mainButton")), QStringLiteral("Desconectar"));
    for (const char* pill : {"thisDevicePill", "sshHostPill", "sshUserPill", "sshPortPill"})
      QVERIFY2(usable(test::findItem(tab.item(pill), "pillCopy")), pill);
    QVERIFY(usable(tab.item("namePill")));
    QVERIFY(usable(tab.item("copyHostButton")));
    QVERIFY(usable(tab.inRow(1, "copySshButton")));
    QVERIFY(usable(tab.inRow(1, "removeButton")));

    tab.click(tab.inRow(1, "copySshButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ssh meshop@100.70.1.5"));
    QCOMPARE(state_->toast()->message(), QStringLiteral("Copiado: SSH"));
    QVERIFY(shown(tab.item("toast")));
  }

  void headlineAndEngineChip_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("switching");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("dot");
    QTest::addColumn<QString>("vpn");
    QTest::addColumn<QString>("vpnTone");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("engineTone");
    QTest::newRow("connected, engine starting") << true << false << false << "VPN activa, iniciando motor"
        << "Preparando túnel" << "pending" << "activa" << "success" << "iniciando" << "pending";
    QTest::newRow("connected, engine error") << true << false << false << "VPN activa, error motor"
        << "Preparando túnel" << "pending" << "activa" << "success" << "error" << "danger";
    QTest::newRow("an error left by an action") << false << false << false << "Error 500: boom"
        << "Desconectado" << "pending" << "apagada" << "pending" << "error" << "danger";
    QTest::newRow("ready") << true << true << false << "Conectado"
        << "Conectado" << "success" << "activa" << "success" << "listo" << "success";
    QTest::newRow("ready wins over an error text") << true << true << false << "error"
        << "Conectado" << "success" << "activa" << "success" << "listo" << "success";
    QTest::newRow("switching network while ready") << true << true << true << "Cambiando de red..."
        << "Cambiando de red" << "success" << "activa" << "success" << "listo" << "success";
    QTest::newRow("switching network, disconnected") << false << false << true << "Listo para conectar"
        << "Cambiando de red" << "pending" << "apagada" << "pending" << "pendiente" << "pending";
  }
  void headlineAndEngineChip() {
    QFETCH(bool, connected);
    QFETCH(bool, ready);
    QFETCH(bool, switching);
    QFETCH(QString, status);
    TestPeer::vpnConnected(*state_) = connected;
    TestPeer::tunnelReady(*state_) = ready;
    TestPeer::switchingNetwork(*state_) = switching;
    TestPeer::statusText(*state_) = status;
    VpnTabWindow tab(*state_);
    const auto toneOf = [](const QString& name) {
      const TarnelColors& c = Theme::instance()->tono();
      return name == "success" ? c.success : name == "danger" ? c.danger : c.pending;
    };
    QTEST(text(tab.item("headline")), "headline");
    QFETCH(QString, dot);
    QCOMPARE(colorOf(tab.item("tunnelDot")), toneOf(dot));
    QCOMPARE(text(tab.item("statusLine")), status);
    QTEST(tab.item("diagnosticChip0")->property("value").toString(), "vpn");
    QFETCH(QString, vpnTone);
    QCOMPARE(colorOf(tab.item("diagnosticChip0"), "tint"), toneOf(vpnTone));
    QTEST(tab.item("diagnosticChip1")->property("value").toString(), "engine");
    QFETCH(QString, engineTone);
    QCOMPARE(colorOf(tab.item("diagnosticChip1"), "tint"), toneOf(engineTone));
    QCOMPARE(test::accessibleName(tab.item("statusRegion")),
             text(tab.item("headline")) + QStringLiteral(". ") + status);
  }

  void controlChip_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("shown");
    QTest::newRow("host and port") << "control.example.net:50051" << "control.example.net";
    QTest::newRow("host alone, blanks around") << "  control.example.net " << "control.example.net";
    QTest::newRow("empty") << "" << "-";
    QTest::newRow("blanks") << "   " << "-";
    QTest::newRow("a colon first") << ":443" << "";
  }
  void controlChip() {
    QFETCH(QString, setting);
    state_->controlServerController()->setText(setting);
    VpnTabWindow tab(*state_);
    QTEST(tab.item("diagnosticChip2")->property("value").toString(), "shown");
  }

  void thisDeviceUnknown() {
    TestPeer::devices(*state_) = network();
    VpnTabWindow tab(*state_);
    QQuickItem* pill = tab.item("thisDevicePill");
    QCOMPARE(pill->property("value").toString(), QStringLiteral("-"));
    QVERIFY(!shown(test::findItem(pill, "pillCopy")));
    // Without this device the SSH target comes first; the duplicate address is left out, and
    // the record at the former address is a device like any other.
    QCOMPARE(text(tab.item("deviceCount")), QStringLiteral("3"));
    QCOMPARE(text(tab.inRow(0, "deviceName")), QStringLiteral("build-server"));
    QCOMPARE(text(tab.inRow(1, "deviceName")), QStringLiteral("laptop"));
  }

  void deviceRows() {
    TestPeer::meshIP(*state_) = kThisIp;
    TestPeer::devices(*state_) = network();
    TestPeer::sessionToken(*state_) = QStringLiteral("token");
    VpnTabWindow tab(*state_);
    // Entries shown: this device, the SSH target, the printer; not the duplicate record.
    QCOMPARE(text(tab.item("deviceCount")), QStringLiteral("3"));
    QCOMPARE(tab.item("deviceList")->property("count").toInt(), 3);
    QVERIFY(!shown(tab.item("noDevices")));

    const struct { const char* name; bool copyIp, ssh, remove; } rows[] = {
        {"laptop", true, false, false},        // this device
        {"build-server", true, true, true},    // the SSH target
        {"printer", true, false, true},        // outside 100.64.0.0/10
    };
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(text(tab.inRow(i, "deviceName")), QString::fromUtf8(rows[i].name));
      QCOMPARE(usable(tab.inRow(i, "copyIpButton")), rows[i].copyIp);
      QCOMPARE(usable(tab.inRow(i, "copySshButton")), rows[i].ssh);
      QVERIFY(shown(tab.inRow(i, "copySshButton")));  // disabled, not hidden
      QCOMPARE(shown(tab.inRow(i, "removeButton")), rows[i].remove);
    }
    // Each row is one item for screen readers: name, subtitle and online state.
    QCOMPARE(test::accessibleName(tab.inRow(0, "deviceTile")),
             QStringLiteral("laptop, %1, desconectado").arg(text(tab.inRow(0, "deviceSubtitle"))));
    QCOMPARE(test::accessibleName(tab.inRow(1, "deviceTile")),
             QStringLiteral("build-server, %1, en línea").arg(text(tab.inRow(1, "deviceSubtitle"))));
    QCOMPARE(test::accessibleName(tab.inRow(1, "removeButton")), QStringLiteral("Quitar de la red, build-server"));
    QCOMPARE(tab.inRow(1, "copyIpButton")->property("toolTip").toString(), QStringLiteral("Copiar IP"));

    // The SSH card follows the target.
    QCOMPARE(tab.item("sshHostPill")->property("value").toString(), QStringLiteral("100.70.1.5"));
    QCOMPARE(text(tab.item("sshCommand")), QStringLiteral("ssh meshop@100.70.1.5"));
    QCOMPARE(text(tab.item("sshCaption")), QStringLiteral("build-server  ·  Linux"));
    QVERIFY(usable(tab.item("copyHostButton")));

    tab.click(tab.inRow(2, "copyIpButton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("192.168.1.9"));
    QCOMPARE(state_->toast()->message(), QStringLiteral("Copiado: IP"));
  }

  void theListKeepsItsPlaceWhenDevicesComeAndGo() {
    QList<MeshDevice> devices;
    for (int i = 0; i < 300; ++i)
      devices << device(QStringLiteral("d%1").arg(i), QStringLiteral("device %1").arg(i),
                        QStringLiteral("100.64.%1.%2").arg(i / 200 + 1).arg(i % 200 + 1));
    TestPeer::devices(*state_) = devices;
    VpnTabWindow tab(*state_, {760, 900});
    QQuickItem* list = tab.item("deviceList");
    list->setProperty("contentY", list->property("contentY").toReal() + 4000);
    tab.settle();
    // The row in the middle of the view, and the focus on its copy button.
    const QPointF middle(list->width() / 2, list->height() / 2);
    auto rowAt = [&] {
      QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
      return content->childAt(content->mapFromItem(list, middle).x(), content->mapFromItem(list, middle).y());
    };
    QQuickItem* row = rowAt();
    QVERIFY(row);
    const QString name = row->property("name").toString();
    const qreal y = row->mapToItem(list, QPointF()).y();
    QQuickItem* button = test::findItem(row, QStringLiteral("copyIpButton"));
    button->forceActiveFocus();
    QVERIFY(button->hasActiveFocus());

    const int shownIndex = row->property("index").toInt();
    devices.removeAt(3);                                    // one above the view
    devices.removeAt(shownIndex + 40);                      // one below it
    devices.insert(5, device("new", "new device", "100.65.0.1"));  // one added above
    devices[shownIndex - 20] = device(devices[shownIndex - 20].id(), "renamed", devices[shownIndex - 20].ip());
    TestPeer::devices(*state_) = devices;
    tab.rebuild();

    QCOMPARE(rowAt(), row);  // the same delegate, not a new one
    QCOMPARE(row->property("name").toString(), name);
    QCOMPARE(row->mapToItem(list, QPointF()).y(), y);
    QVERIFY(button->hasActiveFocus());
    QCOMPARE(list->property("count").toInt(), 299);
  }

  void noDevicesNoServer() {
    VpnTabWindow tab(*state_);
    QCOMPARE(text(tab.item("deviceCount")), QStringLiteral("0"));
    QVERIFY(shown(tab.item("noDevices")));
    QCOMPARE(text(tab.item("noDevices")), QStringLiteral("Sin dispositivos cargados."));
    QCOMPARE(tab.item("sshHostPill")->property("value").toString(), QStringLiteral("-"));
    QVERIFY(!shown(test::findItem(tab.item("sshHostPill"), "pillCopy")));
    QVERIFY(shown(test::findItem(tab.item("sshUserPill"), "pillCopy")));
    QCOMPARE(text(tab.item("sshCommand")), QStringLiteral("Conecta un servidor Linux o Mac a tu red"));
    QCOMPARE(text(tab.item("sshCaption")), QStringLiteral("Sin servidor disponible"));
    QVERIFY(!tab.item("copyHostButton")->isEnabled());
  }

  // Names and messages from the network, and the user's own settings, are shown as they are,
  // never read as markup: a tag in them stays text on one line, not a line break (nor a picture
  // fetched from elsewhere). (Short enough for the narrowest pill.)
  void outsideTextsAreNeverMarkup() {
    const QString markup = QStringLiteral("x<br>y<br>z");
    TestPeer::meshIP(*state_) = kThisIp;
    TestPeer::statusText(*state_) = QStringLiteral("Error 500: ") + markup;
    TestPeer::devices(*state_) = {device(QStringLiteral("n1"), QStringLiteral("srv ") + markup, QStringLiteral("100.70.1.5"))};
    state_->deviceNameController()->setText(markup);
    state_->sshUserController()->setText(markup);
    state_->controlServerController()->setText(markup);
    VpnTabWindow tab(*state_, {1400, 1400});
    for (QQuickItem* item : {tab.item("statusLine"), tab.item("sshCaption"),
                             test::findItem(tab.item("namePill"), "pillValue"),
                             test::findItem(tab.item("sshUserPill"), "pillValue"),
                             test::findItem(tab.item("diagnosticChip2"), "chipValue")}) {
      QVERIFY(item);
      QVERIFY2(text(item).contains(markup), qPrintable(text(item)));
      QVERIFY2(item->property("lineCount").toInt() == 1 && !item->property("truncated").toBool(),
               qPrintable(text(item)));
    }
    // A transient message with the service's error text too.
    state_->toast()->show(QStringLiteral("Error 500: ") + markup);
    QQuickItem* toast = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((toast = tab.item("toastText")) != nullptr, 30000);
    QVERIFY2(text(toast).contains(markup), qPrintable(text(toast)));
    QCOMPARE(toast->property("lineCount").toInt(), 1);
  }

  void relayNotice() {
    TestPeer::relayRestricted(*state_) = true;
    VpnTabWindow tab(*state_);
    QVERIFY(shown(tab.item("relayNotice")));
    QCOMPARE(colorOf(tab.item("relayNotice"), "color"), QColor::fromRgba(0x26F39C12));
  }

  void lineLimitsFollowTheTextScale_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("statusLines");
    QTest::addColumn<int>("pillValueLines");
    QTest::addColumn<int>("nameLines");
    QTest::newRow("1.0") << 1.0 << 2 << 1 << 1;
    QTest::newRow("1.25") << 1.25 << 3 << 2 << 2;
    QTest::newRow("1.6") << 1.6 << 4 << 3 << 2;
  }
  void lineLimitsFollowTheTextScale() {
    QFETCH(double, scale);
    Theme::instance()->setTextScale(scale);
    TestPeer::meshIP(*state_) = kThisIp;
    VpnTabWindow tab(*state_);
    QTEST(tab.item("statusLine")->property("maximumLineCount").toInt(), "statusLines");
    QTEST(test::findItem(tab.item("thisDevicePill"), "pillValue")->property("maximumLineCount").toInt(), "pillValueLines");
    QTEST(tab.inRow(0, "deviceName")->property("maximumLineCount").toInt(), "nameLines");
    QTEST(tab.item("sshCaption")->property("maximumLineCount").toInt(), "nameLines");
  }

  // Commands and values are set in a face whose letters all have one width, not in a generic
  // name that only some platforms resolve; the text beside them stays proportional.
  void commandsAndValuesAreFixedPitch() {
    TestPeer::devices(*state_) = network();
    TestPeer::meshIP(*state_) = kThisIp;
    VpnTabWindow tab(*state_);
    const auto fixedPitch = [](QQuickItem* item) {
      return QFontInfo(item->property("font").value<QFont>()).fixedPitch();
    };
    for (QQuickItem* item : {tab.item("sshCommand"), test::findItem(tab.item("thisDevicePill"), "pillValue"),
                             test::findItem(tab.item("sshHostPill"), "pillValue")}) {
      QVERIFY(item);
      QCOMPARE(item->property("font").value<QFont>().family(), Theme::instance()->familiaMonoespaciada());
      QVERIFY2(fixedPitch(item), qPrintable(item->objectName()));
    }
    QVERIFY(!fixedPitch(tab.item("sshCaption")));
    QVERIFY(!fixedPitch(test::findItem(tab.item("thisDevicePill"), "pillLabel")));
  }

  // The SSH host whole at every width from 400 and text scale to 1.3: an IPv4 address on one
  // line, the longest IPv6 text on at most two; the pill row wraps instead, evenly.
  void sshHostShownWhole_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    for (const char* host : {"100.98.143.207", "100.127.254.253", "fd7a:115c:a1e0:ab12:4843:cd96:6258:b240"}) {
      for (const int width : {400, 560, 760}) {
        for (const double scale : {1.0, 1.15, 1.3}) {
          QTest::addRow("%s, %d, %.2f", host, width, scale) << QString::fromLatin1(host) << width << scale;
        }
      }
    }
  }
  void sshHostShownWhole() {
    QFETCH(QString, host);
    QFETCH(int, width);
    QFETCH(double, scale);
    Theme::instance()->setTextScale(scale);
    const bool ipv6 = host.contains(QLatin1Char(':'));
    // Only mesh IPv4 addresses can be SSH targets; the pill is given the IPv6 text directly.
    TestPeer::devices(*state_) = {device(QStringLiteral("n1"), QStringLiteral("server"),
                                         ipv6 ? QStringLiteral("100.70.1.5") : host)};
    VpnTabWindow tab(*state_, {width, 1400});
    QQuickItem* pill = tab.item("sshHostPill");
    if (ipv6) {
      QVERIFY(pill->setProperty("value", host));
      tab.settle();
    }
    QQuickItem* value = test::findItem(pill, "pillValue");
    QCOMPARE(text(value), host);
    QVERIFY2(!value->property("truncated").toBool(), "the address is cut");
    QVERIFY(value->property("lineCount").toInt() <= (ipv6 ? 2 : 1));
    QQuickItem* row = tab.item("sshPills");
    QVERIFY(pill->x() + pill->width() <= row->width() + 0.5);
    // Pills that share a line are of one height.
    for (const char* other : {"sshUserPill", "sshPortPill"}) {
      QQuickItem* o = tab.item(other);
      if (o->y() == pill->y()) QCOMPARE(o->height(), pill->height());
    }
    QCOMPARE(tab.item("sshUserPill")->height(), tab.item("sshPortPill")->height());
  }

  void keyboard() {
    TestPeer::meshIP(*state_) = kThisIp;
    VpnTabWindow tab(*state_);
    // Tab reaches the copy button of this device's pill; Space copies the address.
    QQuickItem* copy = test::findItem(tab.item("thisDevicePill"), "pillCopy");
    for (int i = 0; i < 20 && !copy->hasActiveFocus(); ++i) QTest::keyClick(tab.window(), Qt::Key_Tab);
    QVERIFY(copy->hasActiveFocus());
    QTest::keyClick(tab.window(), Qt::Key_Space);
    tab.settle();
    QCOMPARE(QGuiApplication::clipboard()->text(), kThisIp);
    // The next stop is the name pill; Enter opens the rename dialog.
    QTest::keyClick(tab.window(), Qt::Key_Tab);
    QVERIFY(tab.item("namePill")->hasActiveFocus());
    QTest::keyClick(tab.window(), Qt::Key_Return);
    tab.settle();
    QVERIFY(QTest::qWaitFor([&] { return tab.openDialog("promptDialog") != nullptr; }, 2000));
  }

  void staysAtTheTopWhenTheContentChanges() {
    // Devices below the fold from the start: the view opens at its top, not at the first row.
    TestPeer::meshIP(*state_) = kThisIp;
    TestPeer::devices(*state_) = network();
    VpnTabWindow tab(*state_, {400, 760});
    QQuickItem* list = tab.item("deviceList");
    const auto scrolled = [&] { return list->property("contentY").toDouble() - list->property("originY").toDouble(); };
    QCOMPARE(scrolled(), 0.0);
    // A longer header, then a new device list: the headline stays where the user sees it.
    TestPeer::relayRestricted(*state_) = true;
    TestPeer::consentAccepted(*state_) = false;
    tab.rebuild();
    QCOMPARE(scrolled(), 0.0);
    TestPeer::devices(*state_).removeLast();
    TestPeer::devices(*state_).removeLast();
    tab.rebuild();
    QCOMPARE(scrolled(), 0.0);
    QVERIFY(tab.item("headline")->mapToScene({0, 0}).y() < 400);
  }

  // A rebuild notifies the properties whose values changed, with those derived from them, and
  // nothing else; the rebuild itself is announced once; the screen then shows the change.
  void aRebuildNotifiesWhatChanged() {
    VpnTabWindow tab(*state_);
    tab.rebuild();  // takes up the fields set before the window
    Notified notified(*state_);
    QSignalSpy rebuilt(state_.get(), &MeshHomePageState::changed);
    const struct {
      const char* what;
      std::function<void()> change;
      QStringList properties;
    } steps[] = {
        {"nothing", [] {}, {}},
        {"busy on", [&] { TestPeer::busy(*state_) = true; }, {"busy", "mainButton"}},
        {"a new status line", [&] { TestPeer::statusText(*state_) = QStringLiteral("Conectando VPN..."); },
         {"statusText"}},
        {"an error left by an action", [&] { TestPeer::statusText(*state_) = QStringLiteral("Error 500: boom"); },
         {"statusText", "diagnostics"}},
        {"busy off", [&] { TestPeer::busy(*state_) = false; }, {"busy", "mainButton"}},
        {"the SSH user typed in its field", [&] { state_->sshUserController()->setText(QStringLiteral("admin")); },
         {"effectiveSSHUser"}},
        {"nothing again", [] {}, {}},
    };
    for (const auto& step : steps) {
      step.change();
      tab.rebuild();
      const QStringList names = notified.take();
      QVERIFY2(names == step.properties, qPrintable(QStringLiteral("%1: %2").arg(step.what, names.join(' '))));
      QCOMPARE(rebuilt.count(), 1);
      rebuilt.clear();
      QCOMPARE(shown(tab.item("busySpinner")), state_->busy());
      QCOMPARE(tab.item("mainButton")->isEnabled(), !state_->busy());
      QCOMPARE(text(tab.item("statusLine")), state_->statusText());
      QCOMPARE(tab.item("diagnosticChip1")->property("value").toString(),
               state_->statusText().contains(QStringLiteral("Error")) ? QStringLiteral("error")
                                                                      : QStringLiteral("pendiente"));
      QCOMPARE(tab.item("sshUserPill")->property("value").toString(), state_->effectiveSSHUser());
    }
  }

  void chipsStayWithinTheWindow() {
    state_->controlServerController()->setText(QString(300, QLatin1Char('c')) + QStringLiteral(":1"));
    VpnTabWindow tab(*state_, {400, 900});
    QQuickItem* chip = tab.item("diagnosticChip2");
    QVERIFY(chip->width() <= 400 - 64);
    QVERIFY(chip->width() > 100);
  }

 private:
  std::unique_ptr<MeshHomePageState> state_;
};

QTEST_MAIN(VpnTabTest)
#include "vpn_tab_test.moc"
