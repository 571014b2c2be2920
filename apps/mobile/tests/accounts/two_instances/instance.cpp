// One instance of the account flows in a process of its own: the controller with the real
// secure-storage plugin and the preferences in the given folder.
//   two_instances_peer PREFERENCES_DIR SERVICE_URL check
//   two_instances_peer PREFERENCES_DIR SERVICE_URL signin EMAIL CODE
// It starts once a line arrives on its input, so that the test can let two go at once, and
// prints the account gate's error after the flow (nothing on success), exiting 1 with one.
#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "accounts_fixture.h"
#include "secure_storage_channel.h"

using namespace tarnel;

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4 || (args[3] == QLatin1String("signin") && args.size() < 6)) {
    std::fputs("usage: two_instances_peer PREFERENCES_DIR SERVICE_URL check|signin EMAIL CODE\n", stderr);
    return 2;
  }
  PreferencesStore::setDirectoryForTests(args[1]);
  testing::TestMessenger channels;
  secure_storage::SecureStorageChannel plugin(channels.native());
  // Never deleted, as in the application: coroutines it started may still be running.
  auto& controller = *new testing::AccountsController;
  controller.setMessenger(&channels.app());
  controller.setAccountServiceUrl(args[2]);
  TestPeer::mounted(controller) = true;

  std::string go;
  std::getline(std::cin, go);
  if (args[3] == QLatin1String("check")) {
    testing::await(controller.initializeAccount());
  } else {
    controller.emailController()->setText(args[4]);
    controller.otpController()->setText(args[5]);
    testing::await(controller.verifyOTP());
  }
  const QByteArray error = controller.accountError().toUtf8();
  std::fputs(error.constData(), stdout);
  return error.isEmpty() ? 0 : 1;
}
