// End to end, in one process: the engine started through its C API as the Linux host starts it
// (the host's plugin registration and VPN channel handler), running the real data/app.so
// against the local account service. The test drives the real UI by object names: sign-in
// with the code from the service's log, the declaration accepted, the demo network listed with
// its Linux server as SSH target, and that server's command on the clipboard after
// "Copiar SSH". Sessions are stored by the real secure-storage plugin in a private keyring.
#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoroTask>
#include <QTest>
#include <cstdio>
#include <memory>

#include "support/qml_items.h"
#include "account_service_process.h"
#include "controller/home_controller.h"
#include "host_plugins.h"
#include "l10n/l10n.h"
#include "tarnel/channels/method_channel.h"
#include "tarnel/engine.h"
#include "tarnel/host/engine_messenger.h"
#include "tarnel/host/vpn_channel.h"

using namespace tarnel;

using test::findItem;
using test::shown;

namespace {

int failures = 0;

#define EXPECT(condition)                                                              \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #condition);   \
      ++failures;                                                                      \
      return;                                                                          \
    }                                                                                  \
  } while (false)

class Ui {
 public:
  explicit Ui(QQuickWindow* window) : window_(window) {}
  QQuickItem* item(const QString& name) { return findItem(window_->contentItem(), name); }
  // Waits until the named item is on screen; nullptr when it never shows.
  QQuickItem* waitShown(const QString& name, int ms = 30000) {
    QQuickItem* found = nullptr;
    return QTest::qWaitFor([&] { return shown(found = item(name)) && found->isEnabled(); }, ms) ? found : nullptr;
  }
  void click(QQuickItem* target) {
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre.toPoint());
    QTest::qWait(30);
  }
  // Clicks into the field (once its layout has settled) and types the text.
  bool type(QQuickItem* field, const QString& text) {
    if (!QTest::qWaitFor([&] {
          click(field);
          return field->hasActiveFocus();
        }, 30000))
      return false;
    for (const QChar c : text) QTest::keyClick(window_, c.toLatin1());
    return field->property("text").toString() == text;
  }
  // The device row showing `name`, or nullptr.
  QQuickItem* row(const QString& name) {
    const int count = item(QStringLiteral("deviceList"))->property("count").toInt();
    for (int i = 0; i < count; ++i) {
      QQuickItem* r = item(QStringLiteral("deviceRow%1").arg(i));
      QQuickItem* label = r ? findItem(r, QStringLiteral("deviceName")) : nullptr;
      if (label && label->property("text").toString() == name) return r;
    }
    return nullptr;
  }

 private:
  QQuickWindow* window_;
};

void signInAndCopySsh(testing::AccountServiceProcess& service, QQuickWindow* window) {
  Ui ui(window);
  QQuickItem* page = ui.item(QStringLiteral("meshHomePage"));
  EXPECT(page != nullptr);
  auto* state = page->property("homeState").value<MeshHomePageState*>();
  EXPECT(state != nullptr);
  // The build's account service is the one `make run` starts on 8443; this one has a free port.
  state->setAccountServiceUrl(service.base());

  QQuickItem* cont = ui.waitShown(QStringLiteral("gateContinue"));
  EXPECT(cont != nullptr);
  ui.click(cont);
  QQuickItem* email = ui.waitShown(QStringLiteral("gateEmail"));
  EXPECT(email != nullptr);
  const QString address = QStringLiteral("ana@example.org");
  EXPECT(ui.type(email, address));
  // Once the button takes clicks; the code may take a while on a loaded machine.
  QQuickItem* send = ui.waitShown(QStringLiteral("gateSend"));
  EXPECT(send != nullptr);
  ui.click(send);
  // The request goes out from this thread's event loop, which reading the service's log
  // blocks: wait (running the loop) until the service has answered it, then read the code.
  EXPECT(QTest::qWaitFor([&] { return state->otpSent(); }, 30000));
  const QString code = service.waitForCode(address, 30000);
  EXPECT(!code.isEmpty());
  QQuickItem* codeField = ui.waitShown(QStringLiteral("gateCode"));
  EXPECT(codeField != nullptr);
  EXPECT(ui.type(codeField, code));
  ui.click(ui.item(QStringLiteral("gateSignIn")));

  // Signed in: the declaration comes first.
  QQuickItem* accept = ui.waitShown(QStringLiteral("consentAccept"));
  if (!accept)
    std::fprintf(stderr, "screen %d, signed in %d, error: %s, otpSent %d\n", state->homeScreen(), state->signedIn(),
                 qPrintable(state->accountError()), state->otpSent());
  EXPECT(accept != nullptr);
  ui.click(accept);

  // The demo network, with its Linux server as the SSH target, first in the list.
  EXPECT(ui.waitShown(QStringLiteral("vpnTab")) != nullptr);
  // The session went to the secure storage, through the plugin, into the keyring.
  const Json sessions = QCoro::waitFor(state->readSessions());
  const std::string accountId = state->account()->id.toStdString();
  EXPECT(sessions.contains(accountId) && sessions[accountId] == state->sessionToken().toStdString());
  QQuickItem* list = ui.item(QStringLiteral("deviceList"));
  EXPECT(QTest::qWaitFor([&] { return list->property("count").toInt() == 4; }, 10000));
  QStringList names;
  auto* model = list->property("model").value<QAbstractItemModel*>();
  for (int i = 0; i < model->rowCount(); ++i)
    names << model->data(model->index(i, 0), Qt::DisplayRole).toString();
  EXPECT(names == (QStringList{"build-server", "studio-mac", "pocket-iphone", "gaming-pc"}));
  QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 2 /* ListView.Contain */));
  QTest::qWait(50);
  QQuickItem* server = ui.row(QStringLiteral("build-server"));
  EXPECT(server != nullptr);
  const QString host = ui.item(QStringLiteral("sshHostPill"))->property("value").toString();
  EXPECT(MeshDevice::isMeshHost(host));
  const QString command = QStringLiteral("ssh meshop@") + host;
  EXPECT(ui.item(QStringLiteral("sshCommand"))->property("text").toString() == command);
  EXPECT(ui.item(QStringLiteral("sshCaption"))->property("text").toString().startsWith(QStringLiteral("build-server")));

  ui.click(findItem(server, QStringLiteral("copySshButton")));
  EXPECT(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == command; }, 3000));
  // In the platform's language, after any message still queued from the sign-in.
  const QString copied = L::f(QStringLiteral("Copiado: {0}"), {QStringLiteral("SSH")});
  EXPECT(QTest::qWaitFor([&] { return state->toast()->message() == copied; }, 10000));
  // The bar fades in from the next frame on.
  EXPECT(QTest::qWaitFor([&] { return shown(ui.item(QStringLiteral("toast"))); }, 30000));
}

}  // namespace

int main() {
  testing::AccountServiceProcess service;
  if (!service.running()) {
    std::fputs("the account service did not start\n", stderr);
    return 1;
  }

  TarnelEngineSettings settings{};
  settings.struct_size = sizeof settings;
  settings.asset_directory = "data/assets";
  settings.icu_data_file = "data/icudtl.dat";
  settings.application_library = TARNEL_APPLICATION_LIBRARY;
  settings.entry_point = "";
  TarnelEngine* engine = tarnel_engine_create(&settings);
  TarnelViewController* controller = engine ? tarnel_view_controller_create(1100, 760, engine) : nullptr;
  if (controller == nullptr) {
    std::fputs("no view\n", stderr);
    return 1;
  }
  host::linux_host::RegisterHostPlugins(engine);
  host::VpnChannelState vpnState;
  auto messenger = std::make_unique<host::EngineMessenger>(tarnel_engine_messenger(engine));
  auto vpnChannel = std::make_unique<channels::MethodChannel>(*messenger, host::kVpnChannelName);
  vpnChannel->setMethodCallHandler(
      [&vpnState](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        host::HandleVpnChannelCall(call, std::move(result), vpnState);
      });
  tarnel_view_show(tarnel_view_controller_view(controller));

  QQuickWindow* window = nullptr;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (auto* quick = qobject_cast<QQuickWindow*>(w)) window = quick;
  if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
    std::fputs("no window\n", stderr);
    return 1;
  }
  signInAndCopySsh(service, window);

  vpnChannel.reset();
  messenger.reset();
  tarnel_view_controller_destroy(controller);
  std::fprintf(stderr, failures ? "FAILED\n" : "passed\n");
  return failures ? 1 : 0;
}
