// What the account tests share: a controller wired to its own account service, preferences
// directory and secure storage (in memory, or the real plugin on the Secret Service), with
// the VPN side recorded instead of called.
#pragma once

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "account_service.h"
#include "support/test_messenger.h"
#include "ui/dialogs.h"
#include "controller/home_controller.h"
#include "accounts/preferences_store.h"
#include "accounts/secure_storage.h"
#include "accounts/session_store.h"
#include "support/await.h"
#include "tarnel/channels/method_channel.h"

namespace tarnel {

// Reaches the controller's fields that no property writes.
struct TestPeer {
  static bool& mounted(MeshHomePageState& s) { return s.mounted_; }
  static bool& busy(MeshHomePageState& s) { return s.busy_; }
  static bool& accountBusy(MeshHomePageState& s) { return s.accountBusy_; }
  static bool& vpnConnected(MeshHomePageState& s) { return s.vpnConnected_; }
  static QList<MeshDevice>& devices(MeshHomePageState& s) { return s.devices_; }
  static QList<AccountProfile>& accounts(MeshHomePageState& s) { return s.accounts_; }
  static QTimer& offlineRetryTimer(MeshHomePageState& s) { return s.offlineRetryTimer_; }
};

namespace testing {

// The controller with the VPN side recorded: its own operations are the ones under test.
class AccountsController : public MeshHomePageState {
 public:
  int connects = 0;
  int statusQueries = 0;
  QCoro::Task<> connectVPN() override {
    ++connects;
    co_return;
  }
  QCoro::Task<> vpnStatus() override {
    ++statusQueries;
    co_return;
  }
};

// The platform's side of the secure-storage channel in memory. With `failure` set every call
// fails the way the plugin reports a store it cannot reach.
class MemorySecureStorage {
 public:
  explicit MemorySecureStorage(channels::BinaryMessenger& native)
      : channel_(native, kSecureStorageChannel) {
    channel_.setMethodCallHandler([this](const channels::MethodCall& call,
                                         std::unique_ptr<channels::MethodResult> result) {
      calls.push_back(call.method);
      if (failure) {
        result->error("secure_storage", *failure);
        return;
      }
      const auto* map = call.arguments.as<channels::EncodableMap>();
      const std::string key = *map->at(channels::EncodableValue("key")).as<std::string>();
      if (call.method == "read") {
        const auto it = entries.find(key);
        result->success(it == entries.end() ? channels::EncodableValue()
                                            : channels::EncodableValue(it->second));
      } else if (call.method == "write") {
        entries[key] = *map->at(channels::EncodableValue("value")).as<std::string>();
        result->success();
      } else {
        entries.erase(key);
        result->success();
      }
    });
  }

  std::map<std::string, std::string> entries;
  std::optional<std::string> failure;
  std::vector<std::string> calls;

 private:
  channels::MethodChannel channel_;
};

// Answers every confirmation with one fixed answer and keeps the last request.
class AnsweringDialogs : public Dialogs {
 public:
  DialogAnswer answer = DialogAnswer::dismissed;
  std::optional<Confirmation> asked;
  QCoro::Task<DialogAnswer> confirm(Confirmation request) override {
    asked = request;
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> prompt(TextPrompt) override { co_return std::nullopt; }
};

inline Timings shortTimings() {
  using namespace std::chrono_literals;
  Timings timings;
  timings.prefsDebounce = 60ms;
  timings.autoConnect = 20ms;
  timings.statusRetry = 10ms;
  return timings;
}

// A controller that is never deleted: a coroutine it started may still resume after the test.
// The leak check lists this function among its exceptions (cmake/lsan.supp).
inline AccountsController& keptAliveController() { return *new AccountsController; }

// One controller, its account service and its stores.
class AccountsFixture {
 public:
  QTemporaryDir directory;
  AccountService service{directory.path()};
  TestMessenger channels;
  AccountsController& controller = keptAliveController();
  AnsweringDialogs dialogs;

  AccountsFixture() {
    PreferencesStore::setDirectoryForTests(directory.path());
    controller.setMessenger(&channels.app());
    controller.setAccountServiceUrl(service.url());
    controller.setTimings(shortTimings());
    controller.setDialogs(&dialogs);
    TestPeer::mounted(controller) = true;
    controller.watchConfigChanges();
  }
  ~AccountsFixture() {
    TestPeer::mounted(controller) = false;
    controller.setMessenger(nullptr);
    controller.setDialogs(nullptr);
  }

  // The session entry through the app's own handle: the empty text when there is none.
  QString storedSessions() {
    SecureStorage storage(channels.app());
    return await(storage.read(QLatin1String(kSessionStorageKey)));
  }
  void storeSessions(const QString& text) {
    SecureStorage storage(channels.app());
    await(storage.write(QLatin1String(kSessionStorageKey), text));
  }

  std::optional<QString> storedEmail() const {
    const auto store = PreferencesStore::open();
    const QString key = QLatin1String(kActiveAccountEmailKey);
    if (!store->contains(key)) return std::nullopt;
    return store->value(key).toString();
  }
  void storeEmail(const QString& email) const {
    const auto store = PreferencesStore::open();
    store->setValue(QLatin1String(kActiveAccountEmailKey), email);
  }

  // Signs the e-mails in at the service and stores their sessions in this order.
  std::vector<AccountSessionBundle> storedAccounts(const QStringList& emails) {
    std::vector<AccountSessionBundle> bundles;
    Json sessions = Json::object();
    for (const QString& email : emails) {
      bundles.push_back(service.signIn(email));
      sessions[bundles.back().account.id.toStdString()] = bundles.back().token.toStdString();
    }
    storeSessions(QString::fromStdString(sessions.dump()));
    return bundles;
  }
};

// {"id": "token", ...} in the given order, as the store writes it.
inline QString sessionsText(const std::vector<std::pair<QString, QString>>& entries) {
  Json sessions = Json::object();
  for (const auto& [id, token] : entries) sessions[id.toStdString()] = token.toStdString();
  return tarnel::detail::encodeSessions(sessions);
}

}  // namespace testing
}  // namespace tarnel
