#pragma once
// For tests of any component: runs the real tarnel-account-service on free ports with the
// build's certificate, reads its log, and sets its fault rules (the JSON of faults.h).
//
// CMake: target_link_libraries(my_test PRIVATE tarnel_account_service_testing)
//        add_dependencies(my_test tarnel-account-service)
// The service's certificate and key are TARNEL_DEV_CERT and TARNEL_DEV_KEY (file paths).

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace tarnel::testing {

class AccountServiceProcess {
 public:
  // `extraArguments` go after --port 0 --admin-port 0 --cert --key (e.g. --database, --fault).
  explicit AccountServiceProcess(const QStringList &extraArguments = {}) {
    process_.setProgram(QStringLiteral(TARNEL_ACCOUNT_SERVICE_PROGRAM));
    process_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                      QStringLiteral("--admin-port"), QStringLiteral("0"),
                                      QStringLiteral("--cert"), QStringLiteral(TARNEL_DEV_CERT),
                                      QStringLiteral("--key"), QStringLiteral(TARNEL_DEV_KEY)} +
                          extraArguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The service goes with the test even when the test crashes.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start();
    if (!process_.waitForStarted())
      return;
    const auto https = waitForLine(QStringLiteral("^listening on https://127\\.0\\.0\\.1:(\\d+)$"));
    const auto admin = waitForLine(QStringLiteral("^admin on http://127\\.0\\.0\\.1:(\\d+)$"));
    if (https.isEmpty() || admin.isEmpty())
      return;
    port_ = https.toUShort();
    base_ = QStringLiteral("https://127.0.0.1:%1").arg(https);
    admin_ = QStringLiteral("http://127.0.0.1:%1").arg(admin);
  }
  ~AccountServiceProcess() {
    process_.kill();
    process_.waitForFinished();
  }
  AccountServiceProcess(const AccountServiceProcess &) = delete;
  AccountServiceProcess &operator=(const AccountServiceProcess &) = delete;

  bool running() const { return !base_.isEmpty(); }
  quint16 port() const { return port_; }
  QString base() const { return base_; }    // "https://127.0.0.1:PORT"
  QString admin() const { return admin_; }  // "http://127.0.0.1:PORT"

  // The first capture of the next log line (after those already read) that matches, or empty.
  QString waitForLine(const QString &pattern, int timeoutMs = 30000) {
    const QRegularExpression re(pattern);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      while (process_.canReadLine()) {
        const auto line = QString::fromUtf8(process_.readLine()).trimmed();
        if (const auto m = re.match(line); m.hasMatch())
          return m.captured(1);
      }
      const auto left = timeoutMs - timer.elapsed();
      if (left <= 0 || !process_.waitForReadyRead(static_cast<int>(left)))
        return {};
    }
  }

  // The one-time code logged for `email` after a sign-in request, or empty. The log names the
  // address as the service keeps it: trimmed, lower case.
  QString waitForCode(const QString &email, int timeoutMs = 30000) {
    return waitForLine(QStringLiteral("^code for %1: (\\d{6})$")
                           .arg(QRegularExpression::escape(email.trimmed().toLower())),
                       timeoutMs);
  }

  // Adds one fault rule; false (with the service's reason in `error`) when refused.
  bool addFault(const QByteArray &ruleJson, QByteArray *error = nullptr) {
    return admin("POST", ruleJson, error);
  }
  bool clearFaults() { return admin("DELETE", {}, nullptr); }

 private:
  bool admin(const QByteArray &method, const QByteArray &body, QByteArray *error) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(admin_ + QStringLiteral("/faults"))};
    request.setRawHeader("content-type", "application/json");
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
      loop.exec();
    const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204;
    if (!ok && error)
      *error = reply->readAll();
    return ok;
  }

  QProcess process_;
  quint16 port_ = 0;
  QString base_;
  QString admin_;
};

}  // namespace tarnel::testing
