#include "account_service.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

#include "build_config.h"
#include "support/await.h"

namespace tarnel::testing {

namespace {

QString waitForMatch(const QByteArray& log, const QRegularExpression& pattern, int timeoutMs) {
  QString found;
  const bool matched = QTest::qWaitFor(
      [&] {
        found = pattern.match(QString::fromUtf8(log)).captured(1);
        return !found.isEmpty();
      },
      timeoutMs);
  return matched ? found : QString();
}

}  // namespace

AccountService::AccountService(const QString& directory) {
  process_.setProgram(QStringLiteral(SERVICE_PROGRAM));
  process_.setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--admin-port"), QStringLiteral("0"),
                         QStringLiteral("--database"),
                         QDir(directory).filePath(QStringLiteral("accounts.sqlite"))});
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                   [this] { log_ += process_.readAllStandardOutput(); });
  process_.start();
  if (!process_.waitForStarted()) throw std::runtime_error("the account service did not start");
  url_ = waitForMatch(log_, QRegularExpression(QStringLiteral("listening on (https://\\S+)")),
                      10000);
  adminUrl_ = waitForMatch(log_, QRegularExpression(QStringLiteral("admin on (http://\\S+)")),
                           10000);
  if (url_.isEmpty() || adminUrl_.isEmpty())
    throw std::runtime_error("the account service did not report its ports");
}

AccountService::~AccountService() { stop(); }

AccountApiClient AccountService::client() const {
  return AccountApiClient(url_, QString::fromUtf8(build::kBuiltinPin));
}

QString AccountService::codeFor(const QString& email) {
  const QRegularExpression line(
      QStringLiteral("code for %1: (\\d{6})").arg(QRegularExpression::escape(email)));
  int& taken = codesTaken_[email];
  QStringList codes;
  const bool logged = QTest::qWaitFor(
      [&] {
        codes.clear();
        for (auto it = line.globalMatch(QString::fromUtf8(log_)); it.hasNext();)
          codes << it.next().captured(1);
        return codes.size() > taken;
      },
      5000);
  if (!logged)
    throw std::runtime_error("the service logged no new code for " + email.toStdString());
  taken = static_cast<int>(codes.size());
  return codes.last();
}

int AccountService::requests(const QString& methodAndPath) const {
  return static_cast<int>(
      QString::fromUtf8(log_).count(QLatin1Char('\n') + methodAndPath + QStringLiteral(" -> ")));
}

AccountSessionBundle AccountService::signIn(const QString& email, const QString& displayName) {
  await(client().requestOTP(email));
  return await(client().verifyOTP(email, codeFor(email), displayName));
}

void AccountService::addFault(const QByteArray& rule) { adminRequest("POST", rule); }

void AccountService::clearFaults() { adminRequest("DELETE", {}); }

void AccountService::adminRequest(const QByteArray& method, const QByteArray& body) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(adminUrl_ + QStringLiteral("/faults")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = network.sendCustomRequest(request, method, body);
  const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  if (!finished || status != 204)
    throw std::runtime_error("the fault switch answered " + std::to_string(status));
}

void AccountService::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished();
}

}  // namespace tarnel::testing
