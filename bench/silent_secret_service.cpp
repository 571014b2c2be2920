// tarnel-bench-silent-secrets: takes the Secret Service's name on the session bus and never
// answers a call, like a keyring waiting for its password prompt. The app stays on its loading
// screen meanwhile, which is what the loading-screen benchmark measures. Runs until killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusVirtualObject>
#include <cstdio>

namespace {

class Silent : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  // Taken, never answered: the caller waits for its own time-out.
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Silent silent;
  if (!bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath) ||
      !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
    std::fprintf(stderr, "cannot take org.freedesktop.secrets: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  return QCoreApplication::exec();
}
