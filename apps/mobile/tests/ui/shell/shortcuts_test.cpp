// The main screen's keyboard shortcuts on the real QML, headless: refresh, the tabs, finding a
// device from any tab, copying the SSH command, closing the window, nothing under an open
// dialog, and the tooltips that name them.
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlProperty>
#include <QtTest>

#include "support/generated_network.h"
#include "support/home_window.h"
#include "support/ui_setup.h"
#include "l10n/l10n.h"
#include "ui/theme.h"

namespace tarnel {

struct TestPeer {
  // Signed in with the declaration accepted, a session and a network of `devices` devices.
  static void showTabs(MeshHomePageState& s, int devices) {
    const AccountProfile ana{QStringLiteral("acc-1"), QStringLiteral("ana@example.com"), QStringLiteral("Ana")};
    s.account_ = ana;
    s.accounts_ = {ana};
    s.loading_ = false;
    s.consentLoading_ = false;
    s.consentAccepted_ = true;
    s.sessionToken_ = QStringLiteral("token");
    s.devices_ = test::generatedNetwork(devices);
  }
  static void setBusy(MeshHomePageState& s, bool v) { s.busy_ = v; }
};

}  // namespace tarnel

using namespace tarnel;
using test::HomeWindow;
using test::shown;

namespace {

QString description(QQuickItem* item) {
  return QQmlProperty(item, QStringLiteral("Accessible.description"), qmlContext(item)).read().toString();
}

}  // namespace

class ShortcutsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    test::useSoftwareRenderer();
    // Ctrl+Q closes the window under test; the test goes on.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A service that refuses at once: a refresh fails without a network.
    MeshHomePageState::setAccountServiceUrlForTests(QStringLiteral("https://127.0.0.1:1"));
  }
  void cleanupTestCase() { MeshHomePageState::setAccountServiceUrlForTests({}); }
  void init() {
    test::resetTexts();
    Theme::instance()->setBlendDuration(0);
    home_ = std::make_unique<HomeWindow>(QSize(1100, 760));
    TestPeer::showTabs(state(), 50);
    home_->rebuild();
    home_->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(home_->window()));
  }
  void cleanup() { home_.reset(); }

  void tabsByNumber() {
    const struct { Qt::Key key; int tab; const char* shownItem; } steps[] = {
        {Qt::Key_2, 1, "addAccountButton"}, {Qt::Key_3, 2, "sshUserField"}, {Qt::Key_1, 0, "deviceList"}};
    for (const auto& step : steps) {
      press(step.key, Qt::ControlModifier);
      QCOMPARE(state().shownTab(), step.tab);
      QVERIFY2(shown(home_->item(step.shownItem)), step.shownItem);
    }
  }

  void findFromAnotherTab() {
    press(Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(state().shownTab(), 2);
    press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(state().shownTab(), 0);
    QQuickItem* field = home_->item("deviceSearchField");
    QVERIFY(shown(field));
    QVERIFY(field->hasActiveFocus());
    for (const char c : QByteArray("device-4")) QTest::keyClick(home_->window(), c);
    home_->settle();
    QCOMPARE(state().deviceSearch()->count(), 11);  // device-4 and device-40 to -49
    // The other shortcuts still work from inside the field.
    press(Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(state().shownTab(), 1);
    // Back on the tab, the filter is still on; Ctrl+F selects it, to type a new one.
    press(Qt::Key_F, Qt::ControlModifier);
    field = home_->item("deviceSearchField");
    QCOMPARE(field->property("text").toString(), QStringLiteral("device-4"));
    QCOMPARE(field->property("selectedText").toString(), QStringLiteral("device-4"));
    QCOMPARE(home_->item("deviceList")->property("count").toInt(), 11);
  }

  void refreshWithF5AndCtrlR() {
    for (const auto& [key, modifiers] : {std::pair(Qt::Key_F5, Qt::KeyboardModifiers()),
                                         std::pair(Qt::Key_R, Qt::KeyboardModifiers(Qt::ControlModifier))}) {
      state().toast()->clear();
      QTest::keyClick(home_->window(), key, modifiers);
      // The refresh ran and, asked for by the user, reports that the service is out of reach.
      QTRY_VERIFY_WITH_TIMEOUT(!state().toast()->message().isEmpty(), 30000);
      QTRY_VERIFY_WITH_TIMEOUT(!state().busy(), 30000);
    }
    // Not while an action runs, like the button.
    TestPeer::setBusy(state(), true);
    home_->rebuild();
    QSignalSpy rebuilt(&state(), &MeshHomePageState::changed);
    press(Qt::Key_F5);
    QCOMPARE(rebuilt.count(), 0);
  }

  void copySshCommand() {
    QGuiApplication::clipboard()->clear();
    const QString command = home_->item("sshCommand")->property("text").toString();
    QVERIFY(command.startsWith(QStringLiteral("ssh meshop@")));
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), command);
    QCOMPARE(state().toast()->message(), QStringLiteral("Copiado: SSH"));
    // From another tab too.
    QGuiApplication::clipboard()->clear();
    press(Qt::Key_2, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), command);

    // Without an SSH server there is nothing to copy and nothing is said.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    state().toast()->clear();
    TestPeer::showTabs(state(), 0);
    home_->rebuild();
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(state().toast()->message().isEmpty());
  }

  void nothingUnderAnOpenDialog() {
    press(Qt::Key_2, Qt::ControlModifier);
    home_->click(home_->item("accountRow0"));
    QObject* dialog = home_->object("accountOptionsDialog");
    QVERIFY(dialog->property("opened").toBool());
    press(Qt::Key_1, Qt::ControlModifier);
    press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(state().shownTab(), 1);
    QVERIFY(dialog->property("visible").toBool());
  }

  void closeWindow() {
    press(Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!home_->window()->isVisible(), 30000);
  }

  void tooltipsNameTheKeys() {
    QQuickItem* refresh = home_->item("refreshButton");
    QCOMPARE(refresh->property("toolTip").toString(), QStringLiteral("Actualizar (F5, Ctrl+R)"));
    QCOMPARE(QQmlProperty(refresh, QStringLiteral("Accessible.name"), qmlContext(refresh)).read().toString(),
             QStringLiteral("Actualizar"));
    QCOMPARE(description(refresh), QStringLiteral("Actualizar (F5, Ctrl+R)"));
    const struct { const char* item; const char* tip; } navigation[] = {
        {"tabVpn", "VPN (Ctrl+1)"}, {"tabAccounts", "Cuentas (Ctrl+2)"}, {"tabSettings", "Ajustes (Ctrl+3)"}};
    for (const auto& n : navigation) {
      QCOMPARE(home_->item(n.item)->property("toolTip").toString(), QString::fromUtf8(n.tip));
      QCOMPARE(description(home_->item(n.item)), QString::fromUtf8(n.tip));
    }
    QCOMPARE(description(home_->item("deviceSearchField")), QStringLiteral("Buscar dispositivo (Ctrl+F)"));
    QCOMPARE(description(home_->item("sshCommand")), QStringLiteral("Copiar SSH (Ctrl+Shift+C)"));
    // In the user's language.
    L::setLang(AppLang::en);
    home_->rebuild();
    QCOMPARE(home_->item("refreshButton")->property("toolTip").toString(), QStringLiteral("Update (F5, Ctrl+R)"));
    QCOMPARE(description(home_->item("deviceSearchField")), QStringLiteral("Find a device (Ctrl+F)"));
  }

 private:
  MeshHomePageState& state() { return home_->state(); }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(home_->window(), key, modifiers);
    home_->settle();
  }

  std::unique_ptr<HomeWindow> home_;
};

QTEST_MAIN(ShortcutsTest)
#include "shortcuts_test.moc"
