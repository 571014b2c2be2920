#include "vpn/consent.h"

#include "core/errors.h"
#include "accounts/preferences_store.h"

namespace tarnel {

QCoro::Task<bool> DataConsent::isAccepted() {
  const auto store = PreferencesStore::open();
  if (store->status() != QSettings::NoError) co_return false;
  const QVariant value = store->value(QLatin1String(kKey));
  // The INI format gives a stored bool back as text; anything but true means not accepted.
  if (value.typeId() == QMetaType::Bool) co_return value.toBool();
  co_return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}

QCoro::Task<> DataConsent::accept() {
  const auto store = PreferencesStore::open();
  store->setValue(QLatin1String(kKey), true);
  store->sync();
  if (store->status() != QSettings::NoError)
    throw Error(QStringLiteral("The preferences store could not be written"));
  co_return;
}

}  // namespace tarnel
