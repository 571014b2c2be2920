// The QML side of the controller's dialogs: each request is a signal with an id, answered
// through the invokables; open requests end as dismissed when the screen goes.
#include <QSignalSpy>
#include <QTest>

#include "ui/dialogs.h"

namespace tarnel {

namespace {

QCoro::Task<> ask(Dialogs& dialogs, Confirmation request, std::optional<DialogAnswer>& out) {
  out = co_await dialogs.confirm(std::move(request));
}

QCoro::Task<> prompt(Dialogs& dialogs, std::optional<std::optional<QString>>& out) {
  // Named first: GCC 12 destroys an aggregate built inside a co_await twice.
  TextPrompt request{QStringLiteral("Nombre de este dispositivo"), QStringLiteral("pc"),
                     QStringLiteral("hint"), QStringLiteral("Cancelar"), QStringLiteral("Guardar")};
  out = co_await dialogs.prompt(std::move(request));
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void confirmationAnswers() {
    QmlDialogs dialogs;
    QSignalSpy requests(&dialogs, &QmlDialogs::confirmationRequested);
    std::optional<DialogAnswer> yes, no, other;
    ask(dialogs, {QStringLiteral("¿Quitar pc?"), QStringLiteral("text"), QStringLiteral("Cancelar"),
                  QStringLiteral("Quitar"), true}, yes);
    ask(dialogs, {}, no);
    ask(dialogs, {}, other);
    QCOMPARE(requests.count(), 3);
    QCOMPARE(requests[0][1].toString(), QStringLiteral("¿Quitar pc?"));
    QCOMPARE(requests[0][4].toString(), QStringLiteral("Quitar"));
    QVERIFY(requests[0][5].toBool());

    dialogs.answerConfirmation(requests[1][0].toInt(), 0);
    dialogs.answerConfirmation(requests[0][0].toInt(), 1);
    dialogs.answerConfirmation(requests[2][0].toInt(), -1);
    QCOMPARE(yes, DialogAnswer::yes);
    QCOMPARE(no, DialogAnswer::no);
    QCOMPARE(other, DialogAnswer::dismissed);

    // A second answer, or one for an unknown id, changes nothing.
    dialogs.answerConfirmation(requests[0][0].toInt(), 0);
    dialogs.answerConfirmation(999, 1);
    QCOMPARE(yes, DialogAnswer::yes);
  }

  void promptAnswersAndDismissal() {
    QmlDialogs dialogs;
    QSignalSpy requests(&dialogs, &QmlDialogs::promptRequested);
    std::optional<std::optional<QString>> saved, cancelled, open;
    prompt(dialogs, saved);
    prompt(dialogs, cancelled);
    prompt(dialogs, open);
    QCOMPARE(requests[0][2].toString(), QStringLiteral("pc"));

    dialogs.answerPrompt(requests[0][0].toInt(), true, QStringLiteral(" nuevo "));
    dialogs.answerPrompt(requests[1][0].toInt(), false, QStringLiteral("ignored"));
    QVERIFY(saved && *saved == QStringLiteral(" nuevo "));
    QVERIFY(cancelled && !*cancelled);
    QVERIFY(!open);

    dialogs.dismissAll();
    QVERIFY(open && !*open);
  }
};

}  // namespace tarnel

QTEST_GUILESS_MAIN(tarnel::DialogsTest)
#include "dialogs_test.moc"
