// A stand-in for the desktop portal's Settings interface on the session bus, for the engine
// test: fake_desktop_portal COLOR_SCHEME TEXT_SCALE [DELAY_MS] serves those two values, each
// answer DELAY_MS late if given (wrapped in two
// variants, as older portals do) and, on SetColorScheme(u), changes the first and emits
// SettingChanged like the real portal.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <csignal>
#include <sys/prctl.h>

class Settings : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  Settings(uint colorScheme, double textScale, int delayMs)
      : colorScheme_(colorScheme), textScale_(textScale), delayMs_(delayMs) {}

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
    if (delayMs_ > 0 && value.isValid()) {
      setDelayedReply(true);
      const QDBusMessage reply = message().createReply(QVariant::fromValue(answer));
      QTimer::singleShot(delayMs_, [reply] { QDBusConnection::sessionBus().send(reply); });
    }
    return answer;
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
  int delayMs_;
};

int main(int argc, char** argv) {
  // Ends with the test that started it, even when the test is killed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  QCoreApplication application(argc, argv);
  if (argc != 3 && argc != 4) return 2;
  Settings settings(QString::fromLocal8Bit(argv[1]).toUInt(),
                    QString::fromLocal8Bit(argv[2]).toDouble(),
                    argc == 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 0);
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
