// The secure-storage plugin's channel served from the real Secret Service, through the app's
// handle: what is written comes back, under the product's service and prefixed name.
#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QTest>

#include "support/await.h"
#include "support/test_messenger.h"
#include "core/errors.h"
#include "accounts/secure_storage.h"
#include "secure_storage_channel.h"
#include "tarnel/channels/method_channel.h"

namespace tarnel {

using testing::await;

// Each test slot writes under its own key, so the slots do not depend on one another's entries in
// the store they share.
class SecureStorageTest : public QObject {
  Q_OBJECT

  testing::TestMessenger pair_;
  // Both objects are built on pair_, which is declared before them and is therefore destroyed
  // after them.
  std::unique_ptr<secure_storage::SecureStorageChannel> plugin_;
  std::unique_ptr<SecureStorage> storage_;

  // Reads an entry directly from the store, bypassing the plugin.
  static QCoro::Task<QString> readDirectly(QString storedName) {
    // A QtKeychain job deletes itself after finished by default, so nothing here deletes it.
    auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("Tarnel"));
    job->setKey(storedName);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // Any failed read gives the marker, not only an absent entry. An entry that exists but is
    // empty gives the empty text, so the two stay distinguishable.
    co_return job->error() == QKeychain::NoError ? job->textData() : QStringLiteral("<missing>");
  }

 private slots:
  void initTestCase() {
    plugin_ = std::make_unique<secure_storage::SecureStorageChannel>(pair_.native());
    storage_ = std::make_unique<SecureStorage>(pair_.app());
    // Everything below needs a store that accepts writes (a locked keyring still reads).
    try {
      await(storage_->write(QStringLiteral("probe"), QStringLiteral("ok")));
    } catch (const Error& e) {
      // A failure in initTestCase makes Qt Test skip the test slots, so a locked keyring gives
      // this one message rather than a series of failures.
      QFAIL(qPrintable(QStringLiteral("An unlocked Secret Service (org.freedesktop.secrets) is "
                                      "needed: run under scripts/with-keyring. The store said: ") +
                       e.text()));
    }
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("token") << QStringLiteral("tok_3f9a");
    QTest::newRow("json map") << QStringLiteral(R"({"a1":"t1","b2":"t2"})");
    QTest::newRow("non-ASCII") << QStringLiteral("ñ·ç€ 🔑");
    QTest::newRow("large") << QString(20000, QLatin1Char('x'));
  }
  // The rows share one key, so each row after the first also replaces the previous row's value.
  // Reading both ways shows that the handle's "round.trip" is the store's "Tarnel/round.trip" and
  // that the text is stored unchanged.
  void roundTrip() {
    QFETCH(QString, value);
    const QString key = QStringLiteral("round.trip");
    await(storage_->write(key, value));
    QCOMPARE(await(storage_->read(key)), value);
    QCOMPARE(await(readDirectly(QStringLiteral("Tarnel/round.trip"))), value);
  }

  void overwriteReplacesTheValue() {
    const QString key = QStringLiteral("overwrite");
    await(storage_->write(key, QStringLiteral("first")));
    await(storage_->write(key, QStringLiteral("second")));
    QCOMPARE(await(storage_->read(key)), QStringLiteral("second"));
  }

  void missingEntryReadsEmptyAndDeletesCleanly() {
    const QString key = QStringLiteral("never.written");
    // QString equality treats null and empty text alike, so this accepts either.
    QCOMPARE(await(storage_->read(key)), QString());
    // Removing an entry that does not exist has to complete without an error.
    await(storage_->remove(key));

    await(storage_->write(key, QStringLiteral("v")));
    await(storage_->remove(key));
    QCOMPARE(await(storage_->read(key)), QString());
    QCOMPARE(await(readDirectly(QStringLiteral("Tarnel/never.written"))),
             QStringLiteral("<missing>"));
  }

  void malformedCallsAreErrors() {
    // The calls go straight to the channel, because arguments of the wrong shape are the point
    // here.
    NativeChannel channel(pair_.app(), kSecureStorageChannel);
    const auto code = [&](QString method, channels::EncodableValue arguments) -> QString {
      try {
        await(channel.invoke(method, std::move(arguments)));
      } catch (const PlatformException& e) {
        return e.code();
      } catch (const MissingPluginException&) {
        return QStringLiteral("not implemented");
      }
      // A call that unexpectedly goes through gets a text of its own, so the comparison fails and
      // shows it.
      return QStringLiteral("success");
    };
    QCOMPARE(code(QStringLiteral("read"), {}), QStringLiteral("bad_arguments"));
    // The key is present but is a number; the write below has a key but no value.
    QCOMPARE(code(QStringLiteral("read"),
                  channels::EncodableMap{{channels::EncodableValue("key"), 7}}),
             QStringLiteral("bad_arguments"));
    QCOMPARE(code(QStringLiteral("write"),
                  channels::EncodableMap{{channels::EncodableValue("key"), "k"}}),
             QStringLiteral("bad_arguments"));
    // This call has no arguments either, yet the unknown method name is what gets reported.
    QCOMPARE(code(QStringLiteral("list"), {}), QStringLiteral("not implemented"));
  }
};

}  // namespace tarnel

// The awaited calls need an application object with an event loop, but no display.
QTEST_GUILESS_MAIN(tarnel::SecureStorageTest)
#include "secure_storage_test.moc"
