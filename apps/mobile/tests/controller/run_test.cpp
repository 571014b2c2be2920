// The action runner and the transient messages, on a real event loop.
#include <QSignalSpy>
#include <QTest>
#include <QCoroTask>
#include <QCoroTimer>

#include "core/errors.h"
#include "gate.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "support/test_peer.h"

using namespace std::chrono_literals;

namespace tarnel {
namespace {

// The tests that use this record need the device list not to be empty; none of them reads its
// field values.
MeshDevice someDevice() {
  return MeshDevice(QStringLiteral("n1"), QStringLiteral("laptop"), QStringLiteral("100.64.0.2"),
                    QStringLiteral("laptop.mesh.internal"), true, true, {}, {}, std::nullopt);
}

}  // namespace

// Each test gets a fresh, attached controller and drives run() with small coroutines. A
// testing::Gate holds an action open so that the state in between can be checked, and
// QCoro::waitFor() spins the event loop until a run() has ended.
class RunTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MeshHomePageState> state_;
  std::unique_ptr<QSignalSpy> toasts_;

 private slots:
  void init() {
    // The time-out text in actionOutlivingTheLimit() is checked in Spanish.
    L::setLang(AppLang::es);
    state_ = std::make_unique<MeshHomePageState>();
    Timings timings;
    timings.actionLimit = 200ms;
    timings.toastVisible = 30ms;
    timings.statusPoll = 1h;  // keep the poll out of these tests
    state_->setTimings(timings);
    // Attached after setTimings(), so that what it starts already uses the timings above.
    state_->attach();
    toasts_ = std::make_unique<QSignalSpy>(state_->toast(), &ToastQueue::shown);
  }
  void cleanup() {
    toasts_.reset();
    state_.reset();
  }

  void secondActionWhileBusyDoesNotRun() {
    testing::Gate gate;
    bool secondRan = false;
    auto first = state_->run([&]() -> QCoro::Task<> { co_await gate.wait(); });
    QVERIFY(state_->busy());

    // This wait returns with the gate still shut: a run() that finds the controller busy ends by
    // itself and does not queue behind the first.
    QCoro::waitFor(state_->run([&]() -> QCoro::Task<> {
      secondRan = true;
      co_return;
    }));
    QVERIFY(!secondRan);
    QVERIFY(state_->busy());

    gate.open();
    QCoro::waitFor(std::move(first));
    QVERIFY(!state_->busy());
    QCOMPARE(toasts_->count(), 0);
  }

  void quietFailureWhileDevicesAreShownIsSilent() {
    TestPeer::devices(*state_) = {someDevice()};
    const QString before = state_->statusText();
    QCoro::waitFor(state_->run(
        []() -> QCoro::Task<> {
          // The co_return after the throw is not reached, but it makes the lambda a coroutine, so
          // the exception travels in the task and not out of the call to the lambda.
          throw NetworkException(QStringLiteral("Host not found"));
          co_return;
        },
        /*quiet=*/true));
    QCOMPARE(state_->statusText(), before);
    QVERIFY(!state_->busy());
    QCOMPARE(toasts_->count(), 0);
  }

  // These are the three combinations besides quiet with devices shown, which the test above
  // covers: a failure is silent when both hold, and one of them is not enough.
  void failureIsReported_data() {
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("withDevices");
    QTest::newRow("quiet, no devices") << true << false;
    QTest::newRow("not quiet, devices") << false << true;
    QTest::newRow("not quiet, no devices") << false << false;
  }
  void failureIsReported() {
    QFETCH(bool, quiet);
    QFETCH(bool, withDevices);
    if (withDevices) TestPeer::devices(*state_) = {someDevice()};
    const QString debugBefore = state_->vpnDebug();
    QCoro::waitFor(state_->run(
        []() -> QCoro::Task<> {
          throw NetworkException(QStringLiteral("Host not found"));
          co_return;
        },
        quiet));
    QCOMPARE(state_->statusText(), QStringLiteral("Host not found"));
    QCOMPARE(state_->vpnDebug(), debugBefore);  // no diagnostic for a network error
    QVERIFY(!state_->busy());
    QCOMPARE(toasts_->count(), 1);
    QCOMPARE(toasts_->at(0).at(0).toString(), QStringLiteral("Host not found"));
  }

  void nativeErrorSetsDiagnosticLine() {
    QCoro::waitFor(state_->run([]() -> QCoro::Task<> {
      // Code and message are joined for the status line, "E_TUN" and "down" giving "E_TUN: down";
      // the third argument goes to the diagnostic line.
      throw PlatformException(QStringLiteral("E_TUN"), QStringLiteral("down"),
                              channels::EncodableValue("wintun: adapter missing"));
      co_return;
    }));
    QCOMPARE(state_->statusText(), QStringLiteral("E_TUN: down"));
    QCOMPARE(state_->vpnDebug(), QStringLiteral("wintun: adapter missing"));
  }

  void actionOutlivingTheLimit() {
    testing::Gate gate;
    bool lateEffect = false;
    // Kept in a variable because a coroutine lambda reads its captures through the lambda object,
    // and this one resumes after the waitFor() below has returned.
    auto action = [&]() -> QCoro::Task<> {
      co_await gate.wait();
      lateEffect = true;  // the action's own effect, after the limit
      TestPeer::statusText(*state_) = QStringLiteral("late result");
      throw NetworkException(QStringLiteral("late failure"));
    };
    // With the gate shut, the 200 ms limit is what ends this wait. The action is not cancelled; it
    // stays suspended at the gate.
    QCoro::waitFor(state_->run(action));

    // The wait failed at the limit: busy is clear and the time-out is reported.
    QVERIFY(!state_->busy());
    QCOMPARE(state_->statusText(), QStringLiteral("Sin respuesta del servidor"));
    QCOMPARE(toasts_->count(), 1);
    QVERIFY(!lateEffect);

    // Another action may run meanwhile.
    bool nextRan = false;
    QCoro::waitFor(state_->run([&]() -> QCoro::Task<> {
      nextRan = true;
      co_return;
    }));
    QVERIFY(nextRan);

    gate.open();
    // No task is left to wait on, so the check is repeated while the event loop runs.
    QTRY_VERIFY(lateEffect);
    // Its late result lands; its late failure is nobody's to report.
    QCOMPARE(state_->statusText(), QStringLiteral("late result"));
    QCOMPARE(toasts_->count(), 1);
    QVERIFY(!state_->busy());
  }

  void afterRemovalNothingIsShownAndBusyStays() {
    testing::Gate gate;
    auto running = state_->run([&]() -> QCoro::Task<> {
      co_await gate.wait();
      throw NetworkException(QStringLiteral("gone"));
    });
    // Detached while the action waits, so its failure reaches a controller already removed, and
    // the end of run() leaves busy as it was.
    state_->detach();
    gate.open();
    QCoro::waitFor(std::move(running));
    QCOMPARE(toasts_->count(), 0);
    QVERIFY(state_->busy());
  }

  void refreshWithoutSessionDoesNothing() {
    QSignalSpy changes(state_.get(), &MeshHomePageState::changed);
    QCoro::waitFor(state_->refresh());
    QCOMPARE(changes.count(), 0);
    QVERIFY(!state_->busy());
  }

  void toastsQueueOneAtATime() {
    ToastQueue& toast = *state_->toast();
    toast.show(QStringLiteral("one"));
    toast.show(QStringLiteral("two"));
    // The first message shows at once and the second waits; after 30 ms "two" takes its place,
    // then nothing is visible. The signal comes once per message, hence two.
    QCOMPARE(toast.message(), QStringLiteral("one"));
    QCOMPARE(toast.waiting(), QStringList{QStringLiteral("two")});
    QTRY_COMPARE(toast.message(), QStringLiteral("two"));
    QTRY_VERIFY(!toast.visible());
    QCOMPARE(toasts_->count(), 2);
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::RunTest)
#include "run_test.moc"
