// The application's handle on the platform's secure key-value storage: the secure-storage
// plugin's channel, which the host registers. One fixed set of options, the platform's
// defaults, for every entry.
#pragma once

#include <QCoroTask>
#include <QString>

#include "core/native_channel.h"

namespace tarnel {

inline constexpr const char kSecureStorageChannel[] = "com.tarnel.mobile/secure_storage";

// Every operation fails with PlatformException (the store's own error) or
// MissingPluginException (no plugin registered).
class SecureStorage {
 public:
  explicit SecureStorage(channels::BinaryMessenger& messenger);

  channels::BinaryMessenger& messenger() const { return messenger_; }

  // The stored text; the empty text when there is no entry.
  QCoro::Task<QString> read(QString key);
  QCoro::Task<> write(QString key, QString value);
  // Deleting an entry that does not exist succeeds.
  QCoro::Task<> remove(QString key);

 private:
  channels::BinaryMessenger& messenger_;
  NativeChannel channel_;
};

}  // namespace tarnel
