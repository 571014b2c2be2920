// The real VPN tab, headless, in a window of its own with the controller's dialogs and
// transient messages, on a controller whose fields the test sets.
#pragma once

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "support/qml_items.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "ui/l10n_qml.h"
#include "ui/theme.h"

namespace tarnel {

struct TestPeer {
  static bool& mounted(MeshHomePageState& s) { return s.mounted_; }
  static bool& busy(MeshHomePageState& s) { return s.busy_; }
  static bool& vpnConnected(MeshHomePageState& s) { return s.vpnConnected_; }
  static bool& tunnelReady(MeshHomePageState& s) { return s.tunnelReady_; }
  static bool& relayRestricted(MeshHomePageState& s) { return s.relayRestricted_; }
  static bool& switchingNetwork(MeshHomePageState& s) { return s.switchingNetwork_; }
  static bool& consentLoading(MeshHomePageState& s) { return s.consentLoading_; }
  static bool& consentAccepted(MeshHomePageState& s) { return s.consentAccepted_; }
  static bool& consentDeferred(MeshHomePageState& s) { return s.consentDeferred_; }
  static QString& statusText(MeshHomePageState& s) { return s.statusText_; }
  static QString& meshIP(MeshHomePageState& s) { return s.meshIP_; }
  static QString& sessionToken(MeshHomePageState& s) { return s.sessionToken_; }
  static QList<MeshDevice>& devices(MeshHomePageState& s) { return s.devices_; }
  static std::optional<AccountProfile>& account(MeshHomePageState& s) { return s.account_; }
  static bool& loading(MeshHomePageState& s) { return s.loading_; }
  static int& tabIndex(MeshHomePageState& s) { return s.tabIndex_; }
  static Instant& lastSeenNow(MeshHomePageState& s) { return s.lastSeenNow_; }
  // Shown with the tab, not through the start hook: no timers, no native side.
  static void showTab(MeshHomePageState& s) {
    s.mounted_ = true;
    s.consentLoading_ = false;
    s.consentAccepted_ = true;
  }
};

namespace test {

// What a screen reader is told: the item's Accessible.name.
inline QString accessibleName(QQuickItem* item) {
  QQmlExpression expression(qmlContext(item), item, QStringLiteral("Accessible.name"));
  return expression.evaluate().toString();
}

class VpnTabWindow {
 public:
  VpnTabWindow(MeshHomePageState& state, QSize size = {760, 1400}) : state_(state) {
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(size);
    QQmlComponent component(&engine_);
    component.setData(R"(
import QtQuick
import Tarnel.Mobile
Rectangle {
    id: harness
    property MeshHomePageState homeState
    color: Theme.superficies.page
    VpnTab { anchors.fill: parent; homeState: harness.homeState; focus: true }
    HomeDialogs { dialogs: harness.homeState.dialogs }
    MessageBar {
        objectName: "toast"
        shown: harness.homeState.toast.visible
        text: harness.homeState.toast.message
    }
}
)",
                      QUrl(QStringLiteral("qrc:/vpn_tab_harness.qml")));
    root_.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine_.rootContext())));
    if (!root_) qFatal("%s", qPrintable(component.errorString()));
    root_->setProperty("homeState", QVariant::fromValue(&state_));
    root_->setParentItem(window_->contentItem());
    root_->setSize(size);
    component.completeCreate();
    window_->show();
    window_->requestActivate();
    if (!QTest::qWaitForWindowExposed(window_.get())) qFatal("window not exposed");
    settle();
  }
  ~VpnTabWindow() {
    root_.reset();
    window_.reset();
  }

  QQuickWindow* window() { return window_.get(); }
  void rebuild() {
    state_.rebuild();
    settle();
  }
  // Lets queued work run, then waits for a drawn frame, so that layouts have been applied.
  void settle(int ms = 20) {
    QTest::qWait(ms);
    QSignalSpy frame(window_.get(), &QQuickWindow::frameSwapped);
    window_->update();
    frame.wait(2000);
  }
  QQuickItem* item(const QString& name) { return findItem(root_.get(), name); }
  // A named item inside the device row `row`.
  QQuickItem* inRow(int row, const QString& name) {
    QQuickItem* r = item(QStringLiteral("deviceRow%1").arg(row));
    return r ? findItem(r, name) : nullptr;
  }
  // An item of the open dialog (dialogs live in the window's overlay).
  QQuickItem* overlayItem(const QString& name) { return findItem(window_->contentItem(), name); }
  // The open dialog of that name ("promptDialog", "confirmDialog"), or nullptr.
  QObject* openDialog(const QString& name) {
    QObject* dialog = findObject(window_->contentItem(), name);
    if (!dialog) dialog = findObject(root_.get(), name);
    return dialog && dialog->property("opened").toBool() ? dialog : nullptr;
  }
  void click(QQuickItem* target) {
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre.toPoint());
    settle();
  }
  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
  }

 private:
  MeshHomePageState& state_;
  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<QQuickItem> root_;
};

}  // namespace test
}  // namespace tarnel
