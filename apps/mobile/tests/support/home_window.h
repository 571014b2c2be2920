// The real root of the interface in a window of a given size: the QML module's own start, as
// the engine makes it, with the home controller reachable for the test to set its fields.
#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "controller/home_controller.h"
#include "support/qml_items.h"

namespace tarnel {
namespace test {

class HomeWindow {
 public:
  explicit HomeWindow(QSize size) {
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(size);
    QQmlComponent component(&engine_,
                            QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/Mobile/qml/shell/TarnelMobileApp.qml")));
    root_.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine_.rootContext())));
    if (!root_) qFatal("%s", qPrintable(component.errorString()));
    root_->setParentItem(window_->contentItem());
    component.completeCreate();
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) qFatal("window not exposed");
    // Let start-up settle (no native side, no stored data), then the test sets the fields.
    QTest::qWait(20);
    state_ = findItem(root_.get(), QStringLiteral("meshHomePage"))
                 ->property("homeState").value<MeshHomePageState*>();
    if (!state_) qFatal("no home controller");
  }
  ~HomeWindow() {
    root_.reset();
    window_.reset();
  }

  MeshHomePageState& state() { return *state_; }
  QQuickWindow* window() { return window_.get(); }
  // After changing fields: rebuild and let the bindings and layouts run.
  void rebuild() {
    state_->rebuild();
    settle();
  }
  void settle(int ms = 30) { QTest::qWait(ms); }
  QQuickItem* item(const QString& name) { return findItem(root_.get(), name); }
  // Searches the whole window, so that the contents of open popups are found too.
  QQuickItem* anywhere(const QString& name) { return findItem(window_->contentItem(), name); }
  QObject* object(const QString& name) { return findObject(root_.get(), name); }
  void click(QQuickItem* target) {
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre.toPoint());
    settle();
  }
  void resize(QSize size) {
    window_->resize(size);
    root_->setSize(size);
    settle();
  }

 private:
  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<QQuickItem> root_;
  MeshHomePageState* state_ = nullptr;
};

}  // namespace test
}  // namespace tarnel
