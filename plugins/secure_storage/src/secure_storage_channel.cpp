#include "secure_storage_channel.h"

#include <qt6keychain/keychain.h>

#include "keyring_lock_state.h"
#include "secret_service_opening.h"

#include <QObject>
#include <optional>
#include <utility>

namespace tarnel::secure_storage {

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodResult;

const std::string* textArgument(const EncodableValue& arguments, const char* name) {
  const auto* map = arguments.as<EncodableMap>();
  if (!map) return nullptr;
  const auto it = map->find(EncodableValue(std::string(name)));
  return it == map->end() ? nullptr : it->second.as<std::string>();
}

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// What a locked keyring can pass off as success: a read answers "entry not found", and a
// delete finds nothing to delete (and says so, or not). Such an answer stands only once the
// keyring is known to be unlocked.
enum class Unverified { missing, missingOrDone };

// Answers with success (`value`) when no locked keyring hides the entry, else with the reason.
void succeedUnlessLocked(std::shared_ptr<MethodResult> result, EncodableValue value) {
  checkNotFoundIsReal([result, value = std::move(value)](std::optional<QString> failure) {
    if (failure) {
      result->error("secure_storage", toUtf8(*failure),
                    EncodableValue(static_cast<std::int32_t>(QKeychain::OtherError)));
    } else {
      result->success(value);
    }
  });
}

// Starts a job for the key and answers the call from its finished handler. `succeeded` turns
// a finished job into the success value; `unverified`, when given, names the answers that
// are checked against a locked keyring first ("entry not found" then counts as success).
template <typename JobType>
void runJob(JobType* job, const QString& key, std::unique_ptr<MethodResult> result,
            std::function<EncodableValue(JobType&)> succeeded,
            std::optional<Unverified> unverified) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(storedName(key));
  // The result rides along with the job's finished handler, which every job reaches (the
  // backends time out); the job deletes itself after it, and the result with it.
  auto shared = std::shared_ptr<MethodResult>(std::move(result));
  QObject::connect(job, &QKeychain::Job::finished, job,
                   [shared, succeeded = std::move(succeeded), unverified](QKeychain::Job* done) {
                     auto& typed = static_cast<JobType&>(*done);
                     const QKeychain::Error error = done->error();
                     if (error == QKeychain::NoError && unverified != Unverified::missingOrDone) {
                       shared->success(succeeded(typed));
                     } else if ((error == QKeychain::NoError || error == QKeychain::EntryNotFound) &&
                                unverified) {
                       succeedUnlessLocked(shared, EncodableValue());
                     } else {
                       shared->error("secure_storage", toUtf8(done->errorString()),
                                     EncodableValue(static_cast<std::int32_t>(error)));
                     }
                   });
  afterSecretServiceOpened([job] { job->start(); });
}

void handle(const channels::MethodCall& call, std::unique_ptr<MethodResult> result) {
  const std::string* key = textArgument(call.arguments, "key");
  if (call.method != "read" && call.method != "write" && call.method != "delete") {
    result->notImplemented();
    return;
  }
  if (!key) {
    result->error("bad_arguments", "a text \"key\" is required");
    return;
  }
  const QString service = QString::fromLatin1(kServiceName);
  if (call.method == "read") {
    runJob<QKeychain::ReadPasswordJob>(
        new QKeychain::ReadPasswordJob(service), fromUtf8(*key), std::move(result),
        [](QKeychain::ReadPasswordJob& job) { return EncodableValue(toUtf8(job.textData())); },
        Unverified::missing);
  } else if (call.method == "write") {
    const std::string* value = textArgument(call.arguments, "value");
    if (!value) {
      result->error("bad_arguments", "a text \"value\" is required");
      return;
    }
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setTextData(fromUtf8(*value));
    runJob<QKeychain::WritePasswordJob>(
        job, fromUtf8(*key), std::move(result),
        [](QKeychain::WritePasswordJob&) { return EncodableValue(); }, std::nullopt);
  } else {
    // Deleting what is not there leaves the store as asked, unless it is only hidden.
    runJob<QKeychain::DeletePasswordJob>(
        new QKeychain::DeletePasswordJob(service), fromUtf8(*key), std::move(result),
        [](QKeychain::DeletePasswordJob&) { return EncodableValue(); }, Unverified::missingOrDone);
  }
}

}  // namespace

QString storedName(const QString& key) {
  return QString::fromLatin1(kServiceName) + QLatin1Char('/') + key;
}

SecureStorageChannel::SecureStorageChannel(channels::BinaryMessenger& messenger)
    : channel_(messenger, kChannel) {
  openSecretServiceEarly();
  channel_.setMethodCallHandler(&handle);
}

SecureStorageChannel::~SecureStorageChannel() { channel_.setMethodCallHandler({}); }

}  // namespace tarnel::secure_storage
