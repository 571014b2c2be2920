// One instance of the account flows in a process of its own: the controller with the real
// secure-storage plugin and the preferences in the given folder.
//   two_instances_peer PREFERENCES_DIR SERVICE_URL check
//   two_instances_peer PREFERENCES_DIR SERVICE_URL signin EMAIL CODE
// It says "ready", starts once a line arrives on its input (so that the test can let two go
// at once), and prints the account gate's error after the flow (nothing on success), exiting
// 1 with one.
//
// With TARNEL_MEET set, the store's answer to this instance's first call waits until another
// instance has called its store too (at most kMeetLimit): two changes that nothing keeps apart
// then both read before either writes.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "accounts_fixture.h"
#include "plugin_relay.h"

using namespace tarnel;

namespace {

constexpr int kMeetLimit = 2000;

// Passes the first answer on once another instance's mark is in `directory`, or at the limit.
void meetThenPass(const QString& directory, std::function<void()> pass) {
  QFile(QDir(directory).filePath(QStringLiteral("meet.%1").arg(QCoreApplication::applicationPid())))
      .open(QIODevice::WriteOnly);
  auto deadline = std::make_shared<QDeadlineTimer>(kMeetLimit);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [directory, pass, deadline, poll] {
    const auto marks = QDir(directory).entryList({QStringLiteral("meet.*")}, QDir::Files);
    if (marks.size() >= 2 || deadline->hasExpired()) {
      pass();
      *poll = nullptr;  // ends the cycle
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  (*poll)();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4 || (args[3] == QLatin1String("signin") && args.size() < 6)) {
    std::fputs("usage: two_instances_peer PREFERENCES_DIR SERVICE_URL check|signin EMAIL CODE\n", stderr);
    return 2;
  }
  PreferencesStore::setDirectoryForTests(args[1]);
  testing::TestMessenger channels;
  testing::PluginRelay plugin(channels.native());
  if (qEnvironmentVariableIsSet("TARNEL_MEET")) {
    plugin.onAnswer = [directory = args[1], first = true](std::function<void()> pass) mutable {
      if (!std::exchange(first, false)) return pass();
      meetThenPass(directory, std::move(pass));
    };
  }
  auto& controller = testing::keptAliveController();
  controller.setMessenger(&channels.app());
  controller.setAccountServiceUrl(args[2]);
  TestPeer::mounted(controller) = true;

  std::puts("ready");
  std::fflush(stdout);
  std::string go;
  std::getline(std::cin, go);
  if (args[3] == QLatin1String("check")) {
    testing::await(controller.initializeAccount());
  } else {
    controller.emailController()->setText(args[4]);
    controller.otpController()->setText(args[5]);
    testing::await(controller.verifyOTP());
  }
  // What the flow started (the device list's reload after a sign-in) ends before the process.
  if (!QTest::qWaitFor([&] { return !controller.busy() && !controller.accountBusy(); }, 30000)) {
    std::fputs("the flow did not end within 30 s", stdout);
    return 1;
  }
  const QByteArray error = controller.accountError().toUtf8();
  std::fputs(error.constData(), stdout);
  return error.isEmpty() ? 0 : 1;
}
