// A stand-in for the desktop portal's Settings interface on the session bus, for the engine
// test: fake_desktop_portal COLOR_SCHEME TEXT_SCALE [hold] serves those two values (wrapped in
// two variants, as older portals do; with "hold", only once Release() has been called) and,
// on SetColorScheme(u), changes the first and emits SettingChanged like the real portal.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QList>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>
#include <sys/prctl.h>

class Settings : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  Settings(uint colorScheme, double textScale, bool hold)
      : colorScheme_(colorScheme), textScale_(textScale), hold_(hold) {}

 public slots:
  QDBusVariant Read(const QString& group, const QString& key) {
    QVariant value;
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
      value = colorScheme_;
    else if (group == QLatin1String("org.gnome.desktop.interface") &&
             key == QLatin1String("text-scaling-factor"))
      value = textScale_;
    else
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), key);
    const QDBusVariant answer(QVariant::fromValue(QDBusVariant(value)));
    if (hold_ && value.isValid()) {
      setDelayedReply(true);
      held_ << message().createReply(QVariant::fromValue(answer));
    }
    return answer;
  }

  // Sends the answers held so far, and answers at once from now on.
  void Release() {
    hold_ = false;
    for (const QDBusMessage& reply : std::exchange(held_, {})) QDBusConnection::sessionBus().send(reply);
  }

  void SetColorScheme(uint colorScheme) {
    colorScheme_ = colorScheme;
    emit SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                        QStringLiteral("color-scheme"), QDBusVariant(colorScheme));
  }

 signals:
  void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  uint colorScheme_;
  double textScale_;
  bool hold_;
  QList<QDBusMessage> held_;
};

int main(int argc, char** argv) {
  // Ends with the test that started it, even when the test is killed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  QCoreApplication application(argc, argv);
  if (argc != 3 && argc != 4) return 2;
  Settings settings(QString::fromLocal8Bit(argv[1]).toUInt(),
                    QString::fromLocal8Bit(argv[2]).toDouble(),
                    argc == 4 && std::strcmp(argv[3], "hold") == 0);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fputs("fake portal: cannot register on the session bus\n", stderr);
    return 1;
  }
  return QCoreApplication::exec();
}

#include "fake_desktop_portal.moc"
