// The secure-storage plugin's channel: read, write and delete of a text under a key, kept in
// the platform's credential store (Secret Service on Linux, Credential Manager on Windows).
//
// Channel "com.tarnel.mobile/secure_storage", standard method-call encoding:
//   "read"   {"key": text}                 -> the text, or null when there is no entry
//   "write"  {"key": text, "value": text}  -> null
//   "delete" {"key": text}                 -> null (also when there was no entry)
// A call without a text "key" (or "value" for write) is answered with the error code
// "bad_arguments". A failure of the store itself (no Secret Service, a locked keyring, access
// denied) is the error code "secure_storage" with the store's own message, never a success:
// a read or delete that finds nothing in a locked keyring fails with "The keyring is locked".
#pragma once

#include <QString>
#include <memory>

#include "tarnel/channels/binary_messenger.h"
#include "tarnel/channels/method_channel.h"

namespace tarnel::secure_storage {

inline constexpr char kChannel[] = "com.tarnel.mobile/secure_storage";
// Every entry belongs to this service, and its stored name begins with it: the Windows store
// keeps entries by name only.
inline constexpr char kServiceName[] = "Tarnel";

// The name an entry is stored under for a key of the channel.
QString storedName(const QString& key);

class SecureStorageChannel {
 public:
  // Installs the channel's handler on the messenger; the messenger must outlive this object.
  explicit SecureStorageChannel(channels::BinaryMessenger& messenger);
  // Removes the handler.
  ~SecureStorageChannel();
  SecureStorageChannel(const SecureStorageChannel&) = delete;
  SecureStorageChannel& operator=(const SecureStorageChannel&) = delete;

 private:
  channels::MethodChannel channel_;
};

}  // namespace tarnel::secure_storage
