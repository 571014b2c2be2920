// The real `tarnel`, started once per account flow (sign-in, add, switch, sign-out, delete)
// and closed after it, must exit with 0 every time. tarnel_driver is preloaded into it to run
// the flow through its screens. The test runs in a network namespace of its own, so that the
// local account service can listen where the program's built-in address points
// (127.0.0.1:8443), and on a keyring of its own, which keeps the sessions from run to run.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "account_service_process.h"

class TarnelExitTest : public QObject {
  Q_OBJECT

  QTemporaryDir directory_;

  // One run of the program through `step`; its exit code, or -1 when it crashed or hung.
  int runThrough(tarnel::testing::AccountServiceProcess& service, const QString& step,
                 const QString& locale, QString* outcome) {
    QProcess tarnel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DRIVER_LIBRARY));
    environment.insert(QStringLiteral("TARNEL_DRIVER_STEP"), step);
    environment.insert(QStringLiteral("TARNEL_LOCALE"), locale);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tarnel.setProcessEnvironment(environment);
    tarnel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tarnel.start(QStringLiteral(TARNEL_PROGRAM), QStringList{});
    if (!tarnel.waitForStarted(30000)) return -1;
    QElapsedTimer elapsed;
    elapsed.start();
    while (tarnel.state() != QProcess::NotRunning && elapsed.elapsed() < 60000) {
      tarnel.waitForReadyRead(100);
      while (tarnel.canReadLine()) {
        const QString line = QString::fromUtf8(tarnel.readLine()).trimmed();
        if (line.startsWith(QLatin1String("driver: code for "))) {
          const QString code = service.waitForCode(line.mid(17), 30000);
          tarnel.write(code.toUtf8() + '\n');
        } else if (line.startsWith(QLatin1String("driver: "))) {
          *outcome = line;
        }
      }
    }
    if (tarnel.state() != QProcess::NotRunning && !tarnel.waitForFinished(30000)) {
      tarnel.kill();
      tarnel.waitForFinished();
      return -1;
    }
    while (tarnel.canReadLine()) {
      const QString line = QString::fromUtf8(tarnel.readLine()).trimmed();
      if (line.startsWith(QLatin1String("driver: "))) *outcome = line;
    }
    if (tarnel.exitStatus() != QProcess::NormalExit) {
      *outcome += QStringLiteral(" (ended by signal %1)").arg(tarnel.exitCode());
      return -1;
    }
    return tarnel.exitCode();
  }

 private slots:
  void everyAccountFlowEndsWithExitCodeZero_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("English") << QStringLiteral("en-GB");
    QTest::newRow("Catalan") << QStringLiteral("ca-ES");
  }
  void everyAccountFlowEndsWithExitCodeZero() {
    QFETCH(QString, locale);
    tarnel::testing::AccountServiceProcess service(
        {QStringLiteral("--port"), QStringLiteral("8443"), QStringLiteral("--database"),
         directory_.filePath(locale + QStringLiteral(".sqlite"))});
    QVERIFY2(service.running(), "the account service did not start on 127.0.0.1:8443");
    QCOMPARE(service.port(), quint16{8443});

    const QString ana = QStringLiteral("ana.%1@example.org").arg(locale.toLower());
    const QString bo = QStringLiteral("bo.%1@example.org").arg(locale.toLower());
    for (const QString& step : {QStringLiteral("signIn ") + ana, QStringLiteral("add ") + bo,
                                QStringLiteral("use ") + ana, QStringLiteral("signOut ") + ana,
                                QStringLiteral("delete ") + bo}) {
      QString outcome;
      const int exitCode = runThrough(service, step, locale, &outcome);
      QVERIFY2(outcome == QLatin1String("driver: done") && exitCode == 0,
               qPrintable(step + QStringLiteral(": %1, exit code %2").arg(outcome).arg(exitCode)));
    }
  }
};

QTEST_GUILESS_MAIN(TarnelExitTest)
#include "tarnel_exit_test.moc"
