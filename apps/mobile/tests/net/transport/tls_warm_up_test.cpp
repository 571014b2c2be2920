// The TLS warm-up against the first pinned exchanges of a process, with the local account
// service in its own process, so that nothing here has loaded the TLS module before.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "account_service_process.h"
#include "core/errors.h"
#include "net/https_transport.h"
#include "net/tls_pin.h"
#include "net/tls_warm_up.h"
#include "support/await.h"

namespace tarnel {

using testing::await;
using testing::errorText;

class TlsWarmUpTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(service_.running()); }

  // Without the TLS module beside app.so (a broken install) the warm-up says so, and the
  // exchange fails with its own text. In a child process whose app.so is a link in a folder
  // without the module: once loaded, the module stays for the life of a process.
  void aMissingModuleFailsTheExchange() {
    if (qEnvironmentVariableIsSet("TARNEL_TLS_TEST_CHILD")) {
      TlsWarmUp::start();
      QVERIFY(!TlsWarmUp::wait());
      QCOMPARE(errorText<TlsHandshakeException>(client().send(me())), QStringLiteral("TLS initialization failed"));
      return;
    }
    QTemporaryDir folder;
    QVERIFY(QFile::link(QStringLiteral(TARNEL_APP_LIBRARY), folder.filePath(QStringLiteral("app.so"))));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNEL_TLS_TEST_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("aMissingModuleFailsTheExchange")});
    QVERIFY(child.waitForFinished(30000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : tarnel::TlsWarmUpTest::aMissingModuleFailsTheExchange()"), output.constData());
  }

  // The worker loads the TLS module while the exchange begins on this thread.
  void theFirstExchangeWaitsForAWarmUpUnderWay() {
    TlsWarmUp::start();
    QVERIFY(TlsWarmUp::running());
    QCOMPARE(await(client().send(me())).statusCode, 401);
    QVERIFY(TlsWarmUp::wait());
    // Still pinned: a key other than the service's is refused.
    const PinnedHttpClient other = createPinnedHttpClient(QStringLiteral("sha256:") + QString(64, u'0'));
    QCOMPARE(errorText<TlsHandshakeException>(other.send(me())), QStringLiteral("TLS SPKI pin mismatch"));
  }

 private:
  static PinnedHttpClient client() { return createPinnedHttpClient(QStringLiteral(TARNEL_DEV_PIN)); }
  HttpRequest me() const {
    QUrl url(service_.base());
    url.setPath(QStringLiteral("/api/v1/account/me"));
    return HttpRequest{"GET", url, {{"accept", "application/json"}}, std::nullopt};
  }

  testing::AccountServiceProcess service_;
};

}  // namespace tarnel

QTEST_MAIN(tarnel::TlsWarmUpTest)
#include "tls_warm_up_test.moc"
