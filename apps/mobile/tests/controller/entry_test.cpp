// The entry point, as the engine calls it: the root and the home screen come up in the window,
// with the platform's language and the engine's messenger.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "tarnel/application.h"
#include "tarnel/channels/method_channel.h"
#include "support/test_messenger.h"

extern "C" bool tarnel_application_main(tarnel::ApplicationContext* context);

namespace tarnel {

class CatalanPlatform : public PlatformSettings {
 public:
  bool dark() const override { return false; }
  double textScale() const override { return 1.0; }
  QString localeName() const override { return QStringLiteral("ca-ES"); }
};

class EntryTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheHomeScreen() {
    QQmlEngine engine;
    QQuickWindow window;  // destroyed before the engine
    window.resize(800, 600);
    testing::TestMessenger messenger;
    CatalanPlatform platform;
    ApplicationContext context;
    context.qmlEngine = &engine;
    context.window = &window;
    context.messenger = &messenger.app();
    context.platform = &platform;

    QVERIFY(tarnel_application_main(&context));
    QCOMPARE(window.contentItem()->childItems().size(), 1);
    QQuickItem* root = window.contentItem()->childItems().first();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(root->width(), window.contentItem()->width());  // anchored to the window
    QVERIFY(root->width() > 0);

    auto* state = window.contentItem()->findChild<MeshHomePageState*>();
    QVERIFY(state);
    QVERIFY(state->mounted());
    QCOMPARE(L::lang(), AppLang::ca);
    QCOMPARE(state->statusText(), QStringLiteral("A punt per connectar"));

    // The navigation channel answers through the engine's messenger.
    channels::MethodChannel nav(messenger.native(), kNavChannel);
    bool answered = false;
    nav.invokeMethod("openAccounts", {}, [&](channels::MethodResponse response) {
      answered = std::holds_alternative<channels::MethodSuccess>(response);
    });
    QTRY_VERIFY(answered);
    QCOMPARE(state->tabIndex(), 1);
  }
};

}  // namespace tarnel

QTEST_MAIN(tarnel::EntryTest)
#include "entry_test.moc"
