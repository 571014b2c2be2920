// The store's calls and the Secret Service's opening: calls made while it opens wait for it
// and keep their order, whether it opens, fails, ends on another thread or never ends; and the
// process's own opening on the real Secret Service (scripts/with-keyring) serves the calls
// that waited for it.
#include <qt6keychain/keychain.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <future>
#include <thread>

#include "secret_service_opening.h"

namespace tarnel::secure_storage {

using namespace std::chrono_literals;

class SecretServiceOpeningTest : public QObject {
  Q_OBJECT

 private slots:
  void callsWaitForTheOpeningInTheirOrder() {
    std::function<void()> ended;
    OpeningQueue queue([&](std::function<void()> end) { ended = std::move(end); }, 30s);
    QStringList ran;
    queue.then([&] {
      ran << "first";
      queue.then([&] { ran << "made by the first"; });
    });
    queue.then([&] { ran << "second"; });
    QCoreApplication::processEvents();
    QVERIFY(ran.isEmpty());

    ended();
    QVERIFY(ran.isEmpty());  // released from the event loop, not inside the opener's call
    QTRY_COMPARE(ran, (QStringList{"first", "second", "made by the first"}));
    queue.then([&] { ran << "after"; });  // at once, not behind the event loop
    QCOMPARE(ran, (QStringList{"first", "second", "made by the first", "after"}));
  }

  void anOpeningThatEndsOnAnotherThreadReleasesOnThisOne() {
    std::promise<void> called;
    std::thread opener;
    OpeningQueue queue(
        [&](std::function<void()> ended) {
          opener = std::thread([ended = std::move(ended), called = called.get_future()] {
            called.wait();  // ends once the call below waits for it
            ended();
          });
        },
        30s);
    QThread* ranOn = nullptr;
    queue.then([&] { ranOn = QThread::currentThread(); });
    called.set_value();
    QTRY_VERIFY(ranOn != nullptr);
    opener.join();
    QCOMPARE(ranOn, QThread::currentThread());
  }

  // A keyring that never answers its opening: the calls go ahead (to wait for the store's own
  // time-outs), and an opening that ends after all changes nothing.
  void anOpeningThatNeverEndsHoldsCallsOnlyToItsLimit() {
    std::function<void()> ended;
    OpeningQueue queue([&](std::function<void()> end) { ended = std::move(end); }, 50ms);
    int ran = 0;
    queue.then([&] { ++ran; });
    QTRY_COMPARE(ran, 1);
    queue.then([&] { ++ran; });
    QCOMPARE(ran, 2);
    ended();
    QCoreApplication::processEvents();
    QCOMPARE(ran, 2);
  }

  // Calls made just after the opening starts (it cannot have ended yet) wait, and then write
  // and read through QtKeychain on the service it opened.
  void theProcessOpeningServesTheCallsThatWaited() {
    openSecretServiceEarly();
    openSecretServiceEarly();  // a second start changes nothing
    const QString service = QStringLiteral("Tarnel");
    const QString key = QStringLiteral("Tarnel/opening.test");
    QStringList answers;
    bool heldBack = true;
    afterSecretServiceOpened([&] {
      auto* write = new QKeychain::WritePasswordJob(service);
      write->setKey(key);
      write->setTextData(QStringLiteral("written while opening"));
      connect(write, &QKeychain::Job::finished, this, [&](QKeychain::Job* done) {
        answers << QStringLiteral("write %1").arg(done->error());
        auto* read = new QKeychain::ReadPasswordJob(service);
        read->setKey(key);
        connect(read, &QKeychain::Job::finished, this, [&](QKeychain::Job* finished) {
          answers << QStringLiteral("read %1 %2")
                         .arg(finished->error())
                         .arg(static_cast<QKeychain::ReadPasswordJob*>(finished)->textData());
        });
        read->start();
      });
      write->start();
    });
    afterSecretServiceOpened([&] { heldBack = false; });
    QVERIFY(heldBack);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 30000);
    QCOMPARE(answers, (QStringList{"write 0", "read 0 written while opening"}));
  }
};

}  // namespace tarnel::secure_storage

QTEST_GUILESS_MAIN(tarnel::secure_storage::SecretServiceOpeningTest)
#include "secret_service_opening_test.moc"
