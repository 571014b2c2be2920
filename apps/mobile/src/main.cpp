// The application library's entry point: the engine calls it once with its QML engine,
// window, messenger and platform settings.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include "accounts/preferences_store.h"
#include "accounts/session_store.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "net/tls_warm_up.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "tarnel/application.h"

namespace {

// A stored choice of account means a session is likely, and with it a pinned exchange as soon
// as the keyring answers. Nothing stored (the sign-in gate) loads no TLS layer ahead of need.
bool sessionLikely() {
  const auto store = tarnel::PreferencesStore::open();
  return store->status() == QSettings::NoError &&
         store->contains(QLatin1String(tarnel::kActiveAccountEmailKey));
}

}  // namespace

extern "C" Q_DECL_EXPORT bool tarnel_application_main(tarnel::ApplicationContext* context) {
  static_assert(std::is_same_v<decltype(&tarnel_application_main), TarnelApplicationMain>);
  if (!context || !context->qmlEngine || !context->window) return false;
  // Before the screens are built, so that the TLS layer is ready long before the keyring has
  // answered: a warm-up begun with the keyring's read slowed that read down.
  if (sessionLikely()) tarnel::TlsWarmUp::start();
  // The fonts, too, while the loading screen is made and shown.
  tarnel::Icons::loadAhead();

  if (context->platform) tarnel::L::setPlatformLocale(context->platform->localeName());
  tarnel::MeshHomePageState::setEnvironment(context->messenger, context->platform);
  tarnel::Theme::instance()->follow(context->platform);

  QQmlEngine& engine = *context->qmlEngine;
  // Qt 6.4 does not search the module's resource prefix by itself.
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/Mobile/qml/shell/TarnelMobileApp.qml")));
  // The host reports a failed start; the application itself logs nothing.
  if (component.isError()) return false;
  QObject* object = component.beginCreate(engine.rootContext());
  auto* root = qobject_cast<QQuickItem*>(object);
  if (!root) {
    delete object;
    return false;
  }
  // The window's content item owns the root, so anchors and the window's lifetime apply.
  root->setParent(context->window->contentItem());
  root->setParentItem(context->window->contentItem());
  component.completeCreate();
  return true;
}
