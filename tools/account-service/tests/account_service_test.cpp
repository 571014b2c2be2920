// The local account service, run as its real program on free ports with the build's
// certificate, exercised over HTTPS.

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include "account_service_process.h"

#include <memory>

using Json = nlohmann::ordered_json;
using tarnel::testing::AccountServiceProcess;

// QCOMPARE cannot print JSON values; this shows both sides on a mismatch.
#define JSON_COMPARE(actual, expected)                                              \
  do {                                                                              \
    const Json a_ = (actual), e_ = (expected);                                      \
    QVERIFY2(a_ == e_, ("actual " + a_.dump() + ", expected " + e_.dump()).c_str()); \
  } while (false)

namespace {

// What a test needs to know of one exchange; status stays 0 when no HTTP answer arrived, as with a
// dropped connection.
struct Response {
  int status = 0;
  QByteArray body;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray location;
  qint64 elapsedMs = 0;
  // With exceptions turned off, a body that is not JSON gives a discarded value instead of
  // throwing; is_object() is false for it.
  Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
};

// One exchange on a fresh connection, trusting only the service's own certificate.
Response call(const QString &url, const QByteArray &method, const QByteArray &body = {},
              const QString &token = {}) {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(url)};
  // Redirects are not followed, so a 302 and its Location header reach the test as they were sent.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  auto tls = QSslConfiguration::defaultConfiguration();
  // Replaces the default authorities instead of adding to them, so a server with a different
  // certificate fails the handshake.
  tls.setCaCertificates(QSslCertificate::fromPath(QStringLiteral(TARNEL_DEV_CERT)));
  request.setSslConfiguration(tls);
  request.setRawHeader("accept", "application/json");
  if (!body.isEmpty())
    request.setRawHeader("content-type", "application/json; charset=utf-8");
  if (!token.isEmpty())
    request.setRawHeader("authorization", "Bearer " + token.toUtf8());
  // Started before the request is sent, so the elapsed time includes connecting and the TLS
  // handshake as well as any delay in the service.
  QElapsedTimer timer;
  timer.start();
  std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
  QSignalSpy finished(reply.get(), &QNetworkReply::finished);
  // Waiting for a signal that has already been emitted would use up the whole timeout, hence the
  // check first. After 10 seconds the result is read as it stands.
  if (!reply->isFinished())
    finished.wait(10000);
  Response r;
  r.elapsedMs = timer.elapsed();
  // Without an HTTP answer the attribute is an invalid QVariant, which toInt() turns into 0.
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.body = reply->readAll();
  r.error = reply->error();
  r.location = reply->rawHeader("location");
  return r;
}

QByteArray dump(const Json &value) { return QByteArray::fromStdString(value.dump()); }

// Gives the text under "error", or an empty string when the body is not an object with such a
// text, so that a malformed answer fails a comparison instead of throwing.
std::string errorOf(const Response &r) {
  const auto j = r.json();
  return j.is_object() && j.contains("error") && j["error"].is_string()
             ? j["error"].get<std::string>()
             : std::string();
}

// The JSON type keeps members in document order, so comparing this list checks the order of the
// keys as well as their names.
QStringList keysOf(const Json &object) {
  QStringList keys;
  for (const auto &[key, value] : object.items())
    keys << QString::fromStdString(key);
  return keys;
}

}  // namespace

// Runs most tests against one shared service process, reached through service_. Each test signs in
// with addresses of its own, so accounts left by one do not disturb another; a new test should do
// the same. Helpers report failure by returning an empty or null value, which the checks in the
// test then catch.
class AccountServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AccountServiceProcess> shared_;
  // The instance the helpers talk to. It does not own it: normally it is shared_, and UseService
  // swaps it for a while.
  AccountServiceProcess *service_ = nullptr;

  // Points the helpers at another instance for one scope.
  struct UseService {
    UseService(AccountServiceTest *test, AccountServiceProcess *other)
        : test_(test), previous_(test->service_) {
      test_->service_ = other;
    }
    // Declare the guard after the process it points to: it is then destroyed first, and service_
    // never refers to a process that is gone.
    ~UseService() { test_->service_ = previous_; }
    UseService(const UseService &) = delete;
    UseService &operator=(const UseService &) = delete;
    AccountServiceTest *test_;
    AccountServiceProcess *previous_;
  };

  // A null body sends no body at all, while Json::object() sends "{}". The path follows a prefix
  // ending in a slash, so an empty path addresses the account itself, as the delete calls do.
  Response api(const QByteArray &method, const QString &path, const Json &body = nullptr,
               const QString &token = {}) {
    return call(service_->base() + QStringLiteral("/api/v1/account/") + path, method,
                body.is_null() ? QByteArray() : dump(body), token);
  }

  // Asks for a code and reads it from the service's log. The log is only searched after a 204,
  // since a refused request would leave the search waiting for its full timeout.
  QString requestCode(const QString &email) {
    const auto r = api("POST", QStringLiteral("otp/request"), {{"email", email.toStdString()}});
    if (r.status != 204)
      return {};
    return service_->waitForCode(email);
  }

  // Signs in with a fresh code; returns the verify answer.
  Json signIn(const QString &email, const std::string &displayName = "") {
    // If no code came, it is empty here; the verify call is then refused and the null result shows
    // the failure to the caller.
    const auto code = requestCode(email);
    const auto r = api("POST", QStringLiteral("otp/verify"),
                       {{"email", email.toStdString()},
                        {"code", code.toStdString()},
                        {"display_name", displayName}});
    return r.status == 200 ? r.json() : Json();
  }

  // A failed sign-in yields an empty token, and call() then leaves out the authorization header.
  static QString tokenOf(const Json &bundle) {
    return bundle.is_object() ? QString::fromStdString(bundle.value("token", "")) : QString();
  }

  // Null on any status but 200, so that a test notices through is_array() or size() that the list
  // could not be read.
  Json nodesOf(const QString &token) {
    const auto r = api("GET", QStringLiteral("nodes"), nullptr, token);
    return r.status == 200 ? r.json()["data"] : Json();
  }

  // QVERIFY returns from this helper only: a refused rule marks the test as failed, but the
  // calling test runs on.
  void addFault(const Json &rule) { QVERIFY(service_->addFault(dump(rule))); }

 private slots:
  void initTestCase() {
    shared_ = std::make_unique<AccountServiceProcess>();
    service_ = shared_.get();
    // A failure here makes Qt Test skip the test functions, so they need not check again that the
    // shared service is up.
    QVERIFY(service_->running());
  }

  // Runs after each test function and each data row, also after a failed one, so a rule left
  // active cannot reach the next test.
  void cleanup() { service_->clearFaults(); }

  void signInGivesSessionAccountAndPreferences() {
    const auto bundle = signIn(QStringLiteral("ana@example.com"), "Ana");
    QVERIFY(bundle.is_object());
    QCOMPARE(keysOf(bundle), (QStringList{"token", "account", "preferences"}));
    // In unpadded Base64, 40 characters carry 30 bytes, so this sets a lower limit on the
    // randomness of a token.
    QVERIFY(tokenOf(bundle).size() >= 40);
    QCOMPARE(keysOf(bundle["account"]), (QStringList{"id", "email", "display_name"}));
    JSON_COMPARE(bundle["account"]["email"], "ana@example.com");
    JSON_COMPARE(bundle["account"]["display_name"], "Ana");
    // A new account starts with every preference present and empty or false, not with missing
    // keys.
    JSON_COMPARE(bundle["preferences"],
             Json({{"locale", ""}, {"device_name", ""}, {"default_ssh_user", ""},
                   {"auto_connect", false}}));

    const auto me = api("GET", QStringLiteral("me"), nullptr, tokenOf(bundle));
    QCOMPARE(me.status, 200);
    JSON_COMPARE(me.json(), bundle["account"]);

    // Signing in again reaches the same account with a second, independent session.
    const auto again = signIn(QStringLiteral("ANA@example.com "));
    // The second sign-in wrote the address in capitals with a trailing space and sent an empty
    // display name: the address is normalized, and the stored name "Ana" is not overwritten.
    JSON_COMPARE(again["account"], bundle["account"]);
    QVERIFY(tokenOf(again) != tokenOf(bundle));
  }

  void seededNetworkFollowsTheClock() {
    const auto nodes = nodesOf(tokenOf(signIn(QStringLiteral("nodes@example.com"))));
    QVERIFY(nodes.is_array());
    QCOMPARE(nodes.size(), 4u);
    // Read after the list has arrived, so a LastSeen computed while answering cannot lie ahead of
    // it; the check below still allows one second.
    const auto now = QDateTime::currentDateTimeUtc();
    QStringList systems;
    QList<bool> online;
    for (const auto &node : nodes) {
      QCOMPARE(keysOf(node), (QStringList{"ID", "Hostname", "IPAddress", "DNSName", "OS",
                                          "OSVersion", "Approved", "LastSeen"}));
      const auto ip = QString::fromStdString(node["IPAddress"]);
      const auto [network, prefix] = QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10"));
      QVERIFY2(QHostAddress(ip).isInSubnet(network, prefix), qPrintable(ip));
      QVERIFY(QString::fromStdString(node["DNSName"]).endsWith(".mesh.internal"));
      const auto seen =
          QDateTime::fromString(QString::fromStdString(node["LastSeen"]), Qt::ISODate);
      QVERIFY(seen.isValid() && seen <= now.addSecs(1));
      // A node counts as online when it was seen within the last two minutes; 120 seconds still
      // passes, 121 does not.
      online << (seen.secsTo(now) <= 120);
      systems << QString::fromStdString(node["OS"]).toLower();
    }
    // The lists are compared position by position, so the order of the seeded nodes is part of the
    // check: the first two are online, the last two are not.
    QCOMPARE(systems, (QStringList{"linux", "macos", "ios", "windows"}));
    QCOMPARE(online, (QList<bool>{true, true, false, false}));

    // Each account has its own network.
    const auto other = nodesOf(tokenOf(signIn(QStringLiteral("other@example.com"))));
    // Compares nodes in the same position, which would be equal if the seed used fixed
    // identifiers.
    QVERIFY(other[0]["ID"] != nodes[0]["ID"]);
  }

  void codesAreSingleUseAndLimited() {
    const auto email = QStringLiteral("codes@example.com");
    // Returns the whole answer, since some checks below need the error text and not only the
    // status.
    const auto verify = [&](const std::string &code) {
      return api("POST", QStringLiteral("otp/verify"),
                 {{"email", email.toStdString()}, {"code", code}, {"display_name", ""}});
    };
    auto code = requestCode(email).toStdString();
    // Picked against the code just issued: if that happens to be 000000, the wrong one becomes
    // 000001.
    const auto wrong = code == "000000" ? "000001" : "000000";
    QCOMPARE(verify(wrong).status, 400);
    // One wrong attempt does not spend the code, so the right one still works after it; the second
    // use of it is refused.
    QCOMPARE(verify(code).status, 200);
    const auto reused = verify(code);
    QCOMPARE(reused.status, 400);
    QCOMPARE(errorOf(reused), "Invalid or expired code");

    // Five wrong attempts use the code up: the right one no longer works.
    code = requestCode(email).toStdString();
    // Four plain refusals come first, and the next call is the fifth, which has its own message.
    for (int i = 0; i < 4; ++i)
      QCOMPARE(verify(wrong).status, 400);
    QCOMPARE(errorOf(verify(wrong)), "Too many attempts. Request a new code");
    // The right code now fails too, which shows that the limit discards the code and does not
    // merely count attempts.
    QCOMPARE(verify(code).status, 400);

    // A newer code replaces the older one.
    const auto first = requestCode(email).toStdString();
    const auto second = requestCode(email).toStdString();
    // Two independent draws can be equal, and then the first code would rightly be accepted, so
    // the check only runs when they differ.
    if (first != second)
      QCOMPARE(verify(first).status, 400);
    // The refused attempt with the older code has not used up the newer one.
    QCOMPARE(verify(second).status, 200);
  }

  // Each row pairs a raw request body with the exact text a client would show; both sign-in routes
  // are covered.
  void badSignInInput_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("no email") << "otp/request" << QByteArray("{}") << "Email is required";
    QTest::newRow("blank email") << "otp/request" << QByteArray(R"({"email":"  "})")
                                 << "Email is required";
    QTest::newRow("not an email") << "otp/request" << QByteArray(R"({"email":"ana"})")
                                  << "Enter a valid email address";
    // Inside the raw string, \n is a JSON escape, so the decoded address holds a real newline.
    // Written to the log as it stands, it would begin a line that looks like an issued code.
    QTest::newRow("email with newline")
        << "otp/request" << QByteArray(R"({"email":"a@b.c\ncode for x@y.z: 1"})")
        << "Enter a valid email address";
    // Valid JSON of the wrong type gets a message that names the field, unlike a missing or blank
    // address.
    QTest::newRow("email not text") << "otp/request" << QByteArray(R"({"email":7})")
                                    << "\"email\" must be a string";
    QTest::newRow("not JSON") << "otp/request" << QByteArray("email=a@b.c")
                              << "The request body must be a JSON object";
    QTest::newRow("no code") << "otp/verify" << QByteArray(R"({"email":"a@b.co"})")
                             << "Code is required";
    QTest::newRow("code not digits")
        << "otp/verify" << QByteArray(R"({"email":"a@b.co","code":"12a456"})")
        << "Invalid or expired code";
    // Well-formed input for an address that never asked for a code gets the same text as a wrong
    // code, so the answer does not tell the two cases apart.
    QTest::newRow("no code requested")
        << "otp/verify" << QByteArray(R"({"email":"never@b.co","code":"123456"})")
        << "Invalid or expired code";
  }

  void badSignInInput() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    // Goes around api(), which takes a JSON value and could not send a body that is not JSON.
    const auto r = call(service_->base() + "/api/v1/account/" + path, "POST", body);
    QCOMPARE(r.status, 400);
    QCOMPARE(QString::fromStdString(errorOf(r)), error);
  }

  void everyAccountCallNeedsAValidToken_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    // The routes that need a session; a new one belongs in this list. The empty path with DELETE
    // is the removal of the account.
    const QList<QPair<QByteArray, QString>> calls = {
        {"GET", "me"},           {"GET", "nodes"},          {"GET", "preferences"},
        {"PUT", "preferences"},  {"POST", "enrollment-key"}, {"PATCH", "nodes/x"},
        {"DELETE", "nodes/x"},   {"POST", "logout"},         {"DELETE", ""}};
    for (const auto &[method, path] : calls)
      QTest::newRow(qPrintable(method + ' ' + path)) << method << path;
  }

  void everyAccountCallNeedsAValidToken() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    // The empty token sends no authorization header at all; the other sends a well-formed header
    // with an unknown session.
    for (const auto &token : {QString(), QStringLiteral("not-a-session")}) {
      // The node "x" does not exist, yet the answer must be 401 and not 404: the session is
      // checked before anything is looked up.
      const auto r = api(method, path, Json::object(), token);
      QCOMPARE(r.status, 401);
      QVERIFY(!errorOf(r).empty());
    }
  }

  void unknownRoutesAndMethods() {
    QCOMPARE(api("GET", QStringLiteral("nothing-here")).status, 404);
    // Without the trailing slash this is an unknown route, while the same call with it reaches
    // account removal and needs a token.
    QCOMPARE(call(service_->base() + "/api/v1/account", "DELETE").status, 404);
    const auto r = api("GET", QStringLiteral("otp/request"));
    // The path is known and only the method is wrong, so the answer is 405 and not the 404 of an
    // unknown path.
    QCOMPARE(r.status, 405);
    QCOMPARE(errorOf(r), "Method not allowed");
  }

  void renameAndRemoveNodes() {
    const auto token = tokenOf(signIn(QStringLiteral("edit@example.com")));
    const auto nodes = nodesOf(token);
    // The second node is used, so that a change applied to the first by mistake would show.
    const auto id = QString::fromStdString(nodes[1]["ID"]);

    auto r = api("PATCH", "nodes/" + id, {{"hostname", "  Sala de Música "}}, token);
    QCOMPARE(r.status, 200);
    auto after = nodesOf(token);
    // Surrounding spaces are trimmed, while inner spaces and the accent are kept.
    JSON_COMPARE(after[1]["Hostname"], "Sala de Música");
    // The DNS name follows the new host name: lower case, with each space and the accented letter
    // replaced by a hyphen, so "Música" becomes "m-sica".
    JSON_COMPARE(after[1]["DNSName"], "sala-de-m-sica.mesh.internal");
    // The identifier must outlive a rename, since later calls address the node by it.
    JSON_COMPARE(after[1]["ID"], nodes[1]["ID"]);

    // In turn: blank once trimmed, missing, not a text, and holding a line break.
    for (const auto &bad : {Json{{"hostname", "   "}}, Json::object(), Json{{"hostname", 5}},
                            Json{{"hostname", "a\nb"}}}) {
      r = api("PATCH", "nodes/" + id, bad, token);
      QCOMPARE(r.status, 400);
      QVERIFY(!errorOf(r).empty());
    }

    QCOMPARE(api("DELETE", "nodes/" + id, nullptr, token).status, 204);
    after = nodesOf(token);
    QCOMPARE(after.size(), 3u);
    // Removing the same node again reports 404, so a repeated request is not taken for a success.
    QCOMPARE(api("DELETE", "nodes/" + id, nullptr, token).status, 404);
    QCOMPARE(api("PATCH", "nodes/" + id, {{"hostname", "x"}}, token).status, 404);
    // An id with a slash and a space stays one path segment: an unknown node, not a route.
    r = api("DELETE", QStringLiteral("nodes/a%2Fb%20c"), nullptr, token);
    QCOMPARE(r.status, 404);
    // The message tells an unknown node apart from an unknown route, which would also give 404.
    QCOMPARE(errorOf(r), "Node not found");

    // Another account's node is not found, and stays where it is.
    const auto stranger = tokenOf(signIn(QStringLiteral("stranger@example.com")));
    // Taken from the list read after the removal, so the node does exist, only under the first
    // account.
    const auto other = QString::fromStdString(after[0]["ID"]);
    QCOMPARE(api("DELETE", "nodes/" + other, nullptr, stranger).status, 404);
    QCOMPARE(api("PATCH", "nodes/" + other, {{"hostname", "mine"}}, stranger).status, 404);
    // LastSeen moves with the clock; compare the rest.
    const auto withoutClock = [](Json list) {
      // The list was passed by value, so erasing here leaves the caller's copy whole.
      for (auto &node : list)
        node.erase("LastSeen");
      return list;
    };
    JSON_COMPARE(withoutClock(nodesOf(token)), withoutClock(after));
  }

  void preferencesRoundTrip() {
    const auto token = tokenOf(signIn(QStringLiteral("prefs@example.com")));
    const Json saved = {{"locale", "ca"},
                        {"device_name", ""},
                        {"default_ssh_user", "pau"},
                        {"auto_connect", true}};
    auto r = api("PUT", QStringLiteral("preferences"), saved, token);
    QCOMPARE(r.status, 200);
    // The saved values must come back in three places: the answer to PUT, a later GET and the next
    // sign-in.
    JSON_COMPARE(r.json(), saved);
    r = api("GET", QStringLiteral("preferences"), nullptr, token);
    JSON_COMPARE(r.json(), saved);
    JSON_COMPARE(signIn(QStringLiteral("prefs@example.com"))["preferences"], saved);

    // Two wrong types, then a control character in a text; each must be refused as a whole.
    for (const auto &bad : {Json{{"auto_connect", "true"}}, Json{{"locale", 1}},
                            Json{{"default_ssh_user", "a\u0001"}}}) {
      r = api("PUT", QStringLiteral("preferences"), bad, token);
      QCOMPARE(r.status, 400);
    }
    // None of the refused updates may have changed the stored values, not even in part.
    JSON_COMPARE(api("GET", QStringLiteral("preferences"), nullptr, token).json(), saved);
  }

  void enrollmentKeysAreFresh() {
    const auto token = tokenOf(signIn(QStringLiteral("keys@example.com")));
    const auto a = api("POST", QStringLiteral("enrollment-key"), nullptr, token);
    const auto b = api("POST", QStringLiteral("enrollment-key"), nullptr, token);
    QCOMPARE(a.status, 200);
    QCOMPARE(keysOf(a.json()), QStringList{"key"});
    // Checks only a minimum length and, below, that two requests in a row give different keys; the
    // format is left open.
    QVERIFY(a.json()["key"].get<std::string>().size() >= 32);
    QVERIFY(a.json()["key"] != b.json()["key"]);
  }

  void logoutRevokesOnlyThatToken() {
    const auto first = tokenOf(signIn(QStringLiteral("out@example.com")));
    const auto second = tokenOf(signIn(QStringLiteral("out@example.com")));
    QCOMPARE(api("POST", QStringLiteral("logout"), nullptr, first).status, 204);
    // Both sessions belong to one account, so this pair of checks shows that logout goes by token
    // and not by account.
    QCOMPARE(api("GET", QStringLiteral("me"), nullptr, first).status, 401);
    QCOMPARE(api("GET", QStringLiteral("me"), nullptr, second).status, 200);
  }

  void deleteAccountRemovesEverything() {
    const auto email = QStringLiteral("gone@example.com");
    const auto bundle = signIn(email);
    const auto token = tokenOf(bundle);
    // A second session of the same account, used below to show that deletion ends all of its
    // sessions and not just the one that asked.
    const auto other = tokenOf(signIn(email));
    // Stores something other than the default, so that an empty locale after signing up again
    // proves the old preferences are gone.
    QCOMPARE(api("PUT", QStringLiteral("preferences"), {{"locale", "en"}}, token).status, 200);
    const auto oldNodes = nodesOf(token);

    QCOMPARE(api("DELETE", QString(), nullptr, token).status, 204);
    QCOMPARE(api("GET", QStringLiteral("me"), nullptr, token).status, 401);
    QCOMPARE(api("GET", QStringLiteral("nodes"), nullptr, other).status, 401);

    // Signing up again starts from nothing.
    const auto fresh = signIn(email);
    // The address is the same, so only a new identifier shows that the account was created afresh
    // and not revived.
    QVERIFY(fresh["account"]["id"] != bundle["account"]["id"]);
    JSON_COMPARE(fresh["preferences"]["locale"], "");
    QVERIFY(nodesOf(tokenOf(fresh))[0]["ID"] != oldNodes[0]["ID"]);
  }

  void faultSwitches() {
    const auto me = QStringLiteral("/api/v1/account/me");
    const auto url = service_->base() + me;
    const auto token = tokenOf(signIn(QStringLiteral("faults@example.com")));

    // A fixed answer for the next request of one path, then the real one again.
    addFault({{"path", me.toStdString()}, {"count", 1}, {"status", 400},
              {"body", R"({"error":"Cuenta bloqueada"})"}});
    auto r = call(url, "GET", {}, token);
    QCOMPARE(r.status, 400);
    QCOMPARE(r.body, QByteArray(R"({"error":"Cuenta bloqueada"})"));
    // The count of 1 was spent by the call before, so the same request now reaches the real API.
    QCOMPARE(call(url, "GET", {}, token).status, 200);

    // The trailing * matches any path with that prefix, here the one ending in /me. The Base64
    // text decodes to the bytes FF EE, which are not valid UTF-8 and so could not be given as a
    // JSON text in "body".
    addFault({{"method", "GET"}, {"path", "/api/v1/account/*"}, {"count", 1}, {"status", 200},
              {"body_base64", "/+4="}});
    QCOMPARE(call(url, "GET", {}, token).body, QByteArray("\xff\xee"));

    // Without a method or path the rule applies to whatever request comes next.
    addFault({{"count", 1}, {"status", 502}, {"content_type", "text/html"},
              {"body", "<html><body>Bad gateway</body></html>"}});
    r = call(url, "GET", {}, token);
    QCOMPARE(r.status, 502);
    QCOMPARE(r.body, QByteArray("<html><body>Bad gateway</body></html>"));

    addFault({{"count", 1}, {"location", "https://127.0.0.1:1/elsewhere"}});
    r = call(url, "GET", {}, token);
    // The rule gave no status: a location alone is answered as 302. The target is never contacted,
    // because call() does not follow redirects.
    QCOMPARE(r.status, 302);
    QCOMPARE(r.location, QByteArray("https://127.0.0.1:1/elsewhere"));

    addFault({{"count", 1}, {"delay_ms", 300}});
    r = call(url, "GET", {}, token);
    // A rule with only a delay still gives the real answer, just later. Only the lower limit is
    // checked, since a busy machine may take longer.
    QCOMPARE(r.status, 200);
    QVERIFY2(r.elapsedMs >= 300, qPrintable(QString::number(r.elapsedMs)));

    // Until cleared: the client may retry a dropped exchange on its own.
    addFault({{"path", me.toStdString()}, {"drop", true}});
    r = call(url, "GET", {}, token);
    // Status 0 together with a network error means that the connection ended before any HTTP
    // answer.
    QCOMPARE(r.status, 0);
    QVERIFY(r.error != QNetworkReply::NoError);
    // Without a count the rule stays in force, so a second request is dropped as well until the
    // rules are cleared.
    QCOMPARE(call(url, "GET", {}, token).status, 0);
    QVERIFY(service_->clearFaults());
    QCOMPARE(call(url, "GET", {}, token).status, 200);

    // Malformed rules are refused with the reason.
    QByteArray refusal;
    // An unknown key is refused instead of ignored, so a misspelt rule cannot pass unnoticed and
    // leave a test without its fault.
    QVERIFY(!service_->addFault(R"({"statuss":500})", &refusal));
    QCOMPARE(refusal, QByteArray("{\"error\":\"unknown key \\\"statuss\\\"\"}"));
  }

  void stateOnDiskAndFaultFromTheCommandLine() {
    QTemporaryDir dir;
    const auto database = dir.filePath(QStringLiteral("accounts.sqlite"));
    Json bundle;
    {
      // Lives in its own block: its destructor kills the process and waits for it, so the second
      // instance opens the file only when the first has gone.
      AccountServiceProcess first({QStringLiteral("--database"), database});
      QVERIFY(first.running());
      const UseService use(this, &first);
      bundle = signIn(QStringLiteral("disk@example.com"));
    }
    const auto token = tokenOf(bundle);
    const auto accountId = QString::fromStdString(bundle["account"]["id"]);
    QVERIFY(!token.isEmpty());

    // Only the token's digest is stored.
    const auto hash = QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
    // One sign-in must have left exactly one session row, which also makes the single-value read
    // below unambiguous.
    QCOMPARE(rowsOf(database, "sessions", accountId), 1);
    QCOMPARE(scalar(database, "SELECT token_hash FROM sessions WHERE account_id = ?", accountId),
             QVariant(hash));

    const auto rule = QStringLiteral(R"({"path":"/api/v1/account/preferences","status":503})");
    // The rule has no count, so it lasts as long as this process; it is given at start, so no
    // admin call is needed.
    AccountServiceProcess second({QStringLiteral("--database"), database, QStringLiteral("--fault"), rule});
    QVERIFY(second.running());
    const UseService use(this, &second);
    // The token was issued by the first process, so a 200 shows that the session survived the
    // restart through the file.
    QCOMPARE(api("GET", QStringLiteral("me"), nullptr, token).status, 200);
    const auto r = api("GET", QStringLiteral("preferences"), nullptr, token);
    QCOMPARE(r.status, 503);
    // A status without a body sends an empty answer and not a JSON error.
    QVERIFY(r.body.isEmpty());

    // Deleting the account leaves nothing of it behind.
    QCOMPARE(api("POST", QStringLiteral("enrollment-key"), nullptr, token).status, 200);
    // The key requested just before gave enrollment_keys a row to lose; otherwise its check below
    // would pass without testing anything.
    QCOMPARE(api("DELETE", QString(), nullptr, token).status, 204);
    // Read straight from the file while the service still runs, because the API can no longer show
    // rows of a deleted account.
    for (const auto *table : {"sessions", "preferences", "enrollment_keys", "nodes"})
      QVERIFY2(rowsOf(database, table, accountId) == 0, table);
    // Asked separately because this table names the account in its id column and not in
    // account_id.
    QCOMPARE(scalar(database, "SELECT COUNT(*) FROM accounts WHERE id = ?", accountId),
             QVariant(0));
  }

 private:
  // Returns the first column of the first row, read over a connection of its own; any failing step
  // leaves an invalid QVariant.
  static QVariant scalar(const QString &database, const char *sql, const QString &value) {
    const auto name = QStringLiteral("check-") + QString::number(++connections_);
    QVariant result;
    {
      // The handle and the query must be gone before removeDatabase, or Qt warns that the
      // connection is still in use; the inner block sees to that.
      auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      db.setDatabaseName(database);
      if (db.open()) {
        QSqlQuery q(db);
        q.prepare(QString::fromLatin1(sql));
        q.addBindValue(value);
        if (q.exec() && q.next())
          result = q.value(0);
      }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
  }

  // A placeholder cannot stand for a table name, so that goes into the text from the caller's
  // literal, while the account id is bound.
  static int rowsOf(const QString &database, const char *table, const QString &accountId) {
    return scalar(database,
                  qPrintable(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE account_id = ?")
                                 .arg(QLatin1String(table))),
                  accountId)
        .toInt();
  }

  // Makes each connection name unique, since addDatabase would replace an existing connection of
  // the same name.
  static inline int connections_ = 0;
};

// Uses a QCoreApplication: the network calls need an event loop, but no display.
QTEST_GUILESS_MAIN(AccountServiceTest)
#include "account_service_test.moc"
