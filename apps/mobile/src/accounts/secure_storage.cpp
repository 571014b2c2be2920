/*
 * Each operation packs its key, and for a write its value, into a map, invokes the matching
 * channel method and suspends until the reply arrives. Strings cross the channel as UTF-8.
 */
#include "accounts/secure_storage.h"

#include <string>

namespace tarnel {

namespace {

channels::EncodableValue text(const QString& value) {
  return channels::EncodableValue(value.toUtf8().toStdString());
}

channels::EncodableValue arguments(const QString& key) {
  return channels::EncodableMap{{channels::EncodableValue("key"), text(key)}};
}

channels::EncodableValue arguments(const QString& key, const QString& value) {
  return channels::EncodableMap{{channels::EncodableValue("key"), text(key)},
                                {channels::EncodableValue("value"), text(value)}};
}

}  // namespace

// The messenger is held by reference, not owned, so it must outlive this object.
SecureStorage::SecureStorage(channels::BinaryMessenger& messenger)
    : messenger_(messenger), channel_(messenger, kSecureStorageChannel) {}

QCoro::Task<QString> SecureStorage::read(QString key) {
  const channels::EncodableValue value =
      co_await channel_.invoke(QStringLiteral("read"), arguments(key));
  co_return textForm(value);
}

QCoro::Task<> SecureStorage::write(QString key, QString value) {
  // The reply carries nothing needed, but awaiting it lets a failure reach the caller.
  co_await channel_.invoke(QStringLiteral("write"), arguments(key, value));
}

QCoro::Task<> SecureStorage::remove(QString key) {
  // The channel's method is named "delete", unlike this function; the host must handle that name.
  co_await channel_.invoke(QStringLiteral("delete"), arguments(key));
}

}  // namespace tarnel
