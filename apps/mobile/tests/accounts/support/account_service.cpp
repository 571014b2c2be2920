/*
 * Runs the account service as a child process and learns what it does from its standard output,
 * which is gathered in one growing log. The ports, the one-time codes and the request counts are
 * all found by searching that log. Output is appended as Qt delivers it, so the waits keep the
 * event loop running while they poll. The log is kept across restarts, so searches for something
 * new need an offset or a count of what was seen before. Faults are switched over HTTP on the
 * separate admin address.
 */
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

// The first capture of `pattern` in what the log holds after `from`, once it is there.
QString waitForMatch(const QByteArray& log, qsizetype from, const QRegularExpression& pattern,
                     int timeoutMs) {
  QString found;
  const bool matched = QTest::qWaitFor(
      [&] {
        // The log is held by reference, so each poll sees what has arrived since. Without a match
        // the capture is empty, which means "not yet".
        found = pattern.match(QString::fromUtf8(log.mid(from))).captured(1);
        return !found.isEmpty();
      },
      timeoutMs);
  return matched ? found : QString();
}

}  // namespace

AccountService::AccountService(const QString& directory) : directory_(directory) {
  process_.setProgram(QStringLiteral(SERVICE_PROGRAM));
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Connected before the process starts, so that its first lines, which report the ports, are
  // collected.
  QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                   [this] { log_ += process_.readAllStandardOutput(); });
  start(QStringLiteral("0"), QStringLiteral("0"));
}

void AccountService::start(const QString& port, const QString& adminPort) {
  process_.setArguments({QStringLiteral("--port"), port, QStringLiteral("--admin-port"), adminPort,
                         QStringLiteral("--database"),
                         QDir(directory_).filePath(QStringLiteral("accounts.sqlite"))});
  // After a restart the log still holds the earlier run's addresses; searching from this offset
  // skips them.
  const qsizetype logged = log_.size();
  process_.start();
  if (!process_.waitForStarted()) throw std::runtime_error("the account service did not start");
  // The ports this run reports, after what earlier runs logged.
  url_ = waitForMatch(log_, logged,
                      QRegularExpression(QStringLiteral("listening on (https://\\S+)")), 10000);
  // Searches from the same offset again, since both lines may already have arrived together.
  adminUrl_ = waitForMatch(log_, logged,
                           QRegularExpression(QStringLiteral("admin on (http://\\S+)")), 10000);
  if (url_.isEmpty() || adminUrl_.isEmpty())
    throw std::runtime_error("the account service did not report its ports");
}

void AccountService::restart() {
  stop();
  // The port numbers are taken from the old addresses before start() overwrites them, so addresses
  // handed out earlier stay valid.
  start(QString::number(QUrl(url_).port()), QString::number(QUrl(adminUrl_).port()));
}

AccountService::~AccountService() { stop(); }

AccountApiClient AccountService::client() const {
  return AccountApiClient(url_, QString::fromUtf8(build::kBuiltinPin));
}

QString AccountService::codeFor(const QString& email) {
  const QRegularExpression line(
      QStringLiteral("code for %1: (\\d{6})").arg(QRegularExpression::escape(email)));
  // How many codes for this e-mail are already used up; the map starts a new e-mail at zero.
  int& taken = codesTaken_[email];
  QStringList codes;
  const bool logged = QTest::qWaitFor(
      [&] {
        codes.clear();
        for (auto it = line.globalMatch(QString::fromUtf8(log_)); it.hasNext();)
          codes << it.next().captured(1);
        return codes.size() > taken;
      },
      30000);
  if (!logged)
    throw std::runtime_error("the service logged no new code for " + email.toStdString());
  // Codes that were passed over count as taken too: with one taken and three logged, the third is
  // returned and the next call waits for a fourth.
  taken = static_cast<int>(codes.size());
  return codes.last();
}

// The line break and the arrow pin both ends, so a longer path with the same beginning is not
// counted. This does not wait: it sees only output already read, so callers may have to poll.
int AccountService::requests(const QString& methodAndPath) const {
  return static_cast<int>(
      QString::fromUtf8(log_).count(QLatin1Char('\n') + methodAndPath + QStringLiteral(" -> ")));
}

AccountSessionBundle AccountService::signIn(const QString& email, const QString& displayName) {
  await(client().requestOTP(email));
  // codeFor() runs before verifyOTP() is called and blocks until the code requested above is
  // logged.
  return await(client().verifyOTP(email, codeFor(email), displayName));
}

void AccountService::addFault(const QByteArray& rule) { adminRequest("POST", rule); }

void AccountService::clearFaults() { adminRequest("DELETE", {}); }

void AccountService::adminRequest(const QByteArray& method, const QByteArray& body) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(adminUrl_ + QStringLiteral("/faults")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = network.sendCustomRequest(request, method, body);
  const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  // Without a response the status reads as 0; only 204 counts as done.
  if (!finished || status != 204)
    throw std::runtime_error("the fault switch answered " + std::to_string(status));
}

void AccountService::stop() {
  // Makes a second stop harmless, such as the destructor's after an explicit one.
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  // Waits for the process to end, so that restart() can use the same ports and database.
  process_.waitForFinished();
}

}  // namespace tarnel::testing
