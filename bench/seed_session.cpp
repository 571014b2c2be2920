// tarnel-bench-seed ACCOUNT_ID TOKEN EMAIL: stores a signed-in session the way the app stores
// it (the session map in the Secret Service, the active account and the accepted declaration
// in the preferences), so that the next start goes straight to the device list.
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <qt6keychain/keychain.h>

#include "accounts/preferences_store.h"
#include "accounts/session_store.h"
#include "secure_storage_channel.h"
#include "vpn/consent.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 4) {
    std::fputs("usage: tarnel-bench-seed ACCOUNT_ID TOKEN EMAIL\n", stderr);
    return 2;
  }
  const QString id = QString::fromUtf8(argv[1]);
  const QString token = QString::fromUtf8(argv[2]);
  const QString email = QString::fromUtf8(argv[3]);

  QKeychain::WritePasswordJob job(QString::fromLatin1(tarnel::secure_storage::kServiceName));
  job.setAutoDelete(false);
  job.setKey(tarnel::secure_storage::storedName(QString::fromLatin1(tarnel::kSessionStorageKey)));
  job.setTextData(QString::fromUtf8(QJsonDocument(QJsonObject{{id, token}}).toJson(QJsonDocument::Compact)));
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
  if (job.error() != QKeychain::NoError) {
    std::fprintf(stderr, "cannot store the session: %s\n", qPrintable(job.errorString()));
    return 1;
  }

  const auto preferences = tarnel::PreferencesStore::open();
  preferences->setValue(QLatin1String(tarnel::DataConsent::kKey), true);
  preferences->setValue(QLatin1String(tarnel::kActiveAccountEmailKey), email);
  preferences->sync();
  return preferences->status() == QSettings::NoError ? 0 : 1;
}
