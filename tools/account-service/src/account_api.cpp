/*
 * Answers the account API's HTTP requests with JSON, keeping its data in an AccountStore. A
 * request is matched against one table of routes and methods, tied to an account by its bearer
 * token unless it is a sign-in, and handed to the method for its route. Those methods throw
 * BadInput for bad fields and let StoreError pass; handle() turns the two into 400 and 500
 * answers. Sign-in takes two requests: the first stores a one-time code, the second trades it for
 * a session token. Codes, session tokens and enrollment keys are given to the store as SHA-256
 * hashes.
 */
#include "account_api.h"

#include "demo_network.h"
#include "secrets.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <map>
#include <optional>

namespace tarnel::service {
namespace {

constexpr int kCodeLifetimeSeconds = 10 * 60;
constexpr int kCodeAttempts = 5;
constexpr int kEnrollmentKeyLifetimeSeconds = 60 * 60;
constexpr int kTokenBytes = 32;

const QString kPrefix = QStringLiteral("/api/v1/account/");
// A key of the table below, not a pattern: handle() takes the id out of the path and puts this
// text in its place.
const QString kNodeRoute = QStringLiteral("nodes/{id}");

// Methods per route, below the prefix.
const std::map<QString, QStringList> &routes() {
  // The empty route is the prefix itself, with its closing slash. A route added here also needs
  // its own branch in handle().
  static const std::map<QString, QStringList> table = {
      {QString(), {QStringLiteral("DELETE")}},
      {QStringLiteral("me"), {QStringLiteral("GET")}},
      {QStringLiteral("preferences"), {QStringLiteral("GET"), QStringLiteral("PUT")}},
      {QStringLiteral("otp/request"), {QStringLiteral("POST")}},
      {QStringLiteral("otp/verify"), {QStringLiteral("POST")}},
      {QStringLiteral("enrollment-key"), {QStringLiteral("POST")}},
      {QStringLiteral("logout"), {QStringLiteral("POST")}},
      {QStringLiteral("nodes"), {QStringLiteral("GET")}},
      {kNodeRoute, {QStringLiteral("PATCH"), QStringLiteral("DELETE")}},
  };
  return table;
}

std::string utf8(const QString &s) { return s.toStdString(); }

Json accountJson(const Account &a) {
  return Json{{"id", utf8(a.id)}, {"email", utf8(a.email)}, {"display_name", utf8(a.displayName)}};
}

Json preferencesJson(const Preferences &p) {
  return Json{{"locale", utf8(p.locale)},
              {"device_name", utf8(p.deviceName)},
              {"default_ssh_user", utf8(p.defaultSshUser)},
              {"auto_connect", p.autoConnect}};
}

// The store keeps how long ago a node was seen, not when, so LastSeen is counted back from `now`:
// 90 seconds before 12:00:00Z gives 11:58:30Z.
Json nodeJson(const Node &n, const QDateTime &now) {
  return Json{{"ID", utf8(n.id)},
              {"Hostname", utf8(n.hostname)},
              {"IPAddress", utf8(n.ip)},
              {"DNSName", utf8(n.dnsName)},
              {"OS", utf8(n.os)},
              {"OSVersion", utf8(n.osVersion)},
              {"Approved", n.approved},
              {"LastSeen", utf8(now.addSecs(-n.seenSecondsAgo).toString(Qt::ISODate))}};
}

// Input problems become a 400 answer with the message.
struct BadInput {
  std::string message;
};

// Absent and null give nothing; any other non-string is refused.
std::optional<QString> optionalText(const Json &body, const char *key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null())
    return std::nullopt;
  if (!it->is_string())
    throw BadInput{std::string("\"") + key + "\" must be a string"};
  // An empty string counts as given, so a caller can tell it from an absent key; savePreferences()
  // uses that to let a text be cleared.
  return QString::fromStdString(it->get<std::string>());
}

bool hasControlCharacters(const QString &s) {
  for (const QChar c : s)
    if (c.category() == QChar::Other_Control)
      return true;
  return false;
}

// The length is counted in UTF-16 units and the limit itself is allowed: with 100, a text of 100
// units passes and one of 101 is refused. A character outside the basic plane, such as most emoji,
// takes two.
QString limitedText(const QString &value, const char *what, qsizetype maxLength) {
  if (value.size() > maxLength)
    throw BadInput{std::string(what) + " is too long"};
  if (hasControlCharacters(value))
    throw BadInput{std::string(what) + " contains invalid characters"};
  return value;
}

QString emailFrom(const Json &body) {
  const auto email = optionalText(body, "email").value_or(QString()).trimmed().toLower();
  if (email.isEmpty())
    throw BadInput{"Email is required"};
  static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  if (email.size() > 254 || !shape.match(email).hasMatch() || hasControlCharacters(email))
    throw BadInput{"Enter a valid email address"};
  return email;
}

std::optional<Json> jsonObject(const QByteArray &body) {
  // With exceptions switched off, malformed text gives a discarded value, which is not an object.
  // An empty body, an array and a bare number are therefore all refused by the same test.
  auto doc = Json::parse(body.toStdString(), nullptr, false);
  if (!doc.is_object())
    return std::nullopt;
  return doc;
}

// The token of "Authorization: Bearer <token>", or empty.
QString bearerToken(const QByteArray &header) {
  // Trimming comes first, so a header of just "Bearer " loses the space the scheme is compared
  // with and gives an empty token.
  const auto value = QString::fromLatin1(header).trimmed();
  const auto scheme = QStringLiteral("bearer ");
  if (!value.startsWith(scheme, Qt::CaseInsensitive))
    return {};
  return value.mid(scheme.size()).trimmed();
}

Reply unauthorized(std::string_view message, const QByteArray &challenge) {
  auto reply = Reply::error(401, message);
  reply.headers.append({"WWW-Authenticate", challenge});
  return reply;
}

}  // namespace

AccountApi::AccountApi(AccountStore &store, std::function<void(const QString &)> log)
    : store_(store), log_(std::move(log)) {}

// The order of the checks decides the answer: an unknown path gives 404 and a wrong method 405
// before any token is looked at, then a missing session gives 401, and only then is the body
// parsed.
Reply AccountApi::handle(const ApiRequest &request) {
  if (!request.path.startsWith(kPrefix))
    return Reply::error(404, "Not found");
  QString route = request.path.mid(kPrefix.size());
  QString nodeId;
  if (route.startsWith(QStringLiteral("nodes/"))) {
    const auto segment = route.mid(6);
    nodeId = QUrl::fromPercentEncoding(segment.toLatin1());
    // The slash is looked for in the raw segment and not in the decoded id: "nodes/a%2Fb" names
    // the node "a/b", while "nodes/a/b" is not found. "nodes/" has an empty id and is not found
    // either.
    if (segment.contains(QLatin1Char('/')) || nodeId.isEmpty())
      return Reply::error(404, "Not found");
    route = kNodeRoute;
  }
  const auto found = routes().find(route);
  if (found == routes().end())
    return Reply::error(404, "Not found");
  if (!found->second.contains(request.method)) {
    auto reply = Reply::error(405, "Method not allowed");
    // Built from the table, so it follows the routes: for preferences it reads "GET, PUT".
    reply.headers.append({"Allow", found->second.join(QStringLiteral(", ")).toLatin1()});
    return reply;
  }
  const auto &method = request.method;

  try {
    std::optional<Account> account;
    QString tokenHash;
    // The table has let the route through by now, so this prefix can only mean the two sign-in
    // routes, which work without a session.
    const bool signIn = route.startsWith(QStringLiteral("otp/"));
    if (!signIn) {
      const auto token = bearerToken(request.authorization);
      if (token.isEmpty())
        return unauthorized("Authentication required", "Bearer");
      // Must be the same hash that verifyCode() stored for the session. It is kept beyond the
      // lookup because logout() deletes the session by it.
      tokenHash = secrets::sha256Hex(token);
      account = store_.accountBySession(tokenHash);
      if (!account)
        return unauthorized("Invalid or expired session", "Bearer error=\"invalid_token\"");
    }

    // Stays an empty object for the other requests, so a body sent with logout or enrollment-key
    // is ignored, even a malformed one.
    Json body = Json::object();
    if (signIn || method == QLatin1String("PUT") || method == QLatin1String("PATCH")) {
      auto parsed = jsonObject(request.body);
      if (!parsed)
        return Reply::error(400, "The request body must be a JSON object");
      body = std::move(*parsed);
    }

    if (route == QLatin1String("otp/request"))
      return requestCode(body);
    if (route == QLatin1String("otp/verify"))
      return verifyCode(body);
    // Both sign-in routes have returned above, so `account` is set for every branch from here on.
    if (route == QLatin1String("me"))
      return me(*account);
    if (route == QLatin1String("preferences"))
      return method == QLatin1String("GET") ? preferences(*account)
                                            : savePreferences(*account, body);
    if (route == QLatin1String("enrollment-key"))
      return enrollmentKey(*account);
    if (route == QLatin1String("logout"))
      return logout(tokenHash);
    if (route == QLatin1String("nodes"))
      return nodes(*account);
    if (route == kNodeRoute)
      return method == QLatin1String("PATCH") ? renameNode(*account, nodeId, body)
                                              : deleteNode(*account, nodeId);
    // Only the empty route is left here. A table entry without a branch above would end up in this
    // line and delete the caller's account.
    return deleteAccount(*account);
  } catch (const BadInput &bad) {
    return Reply::error(400, bad.message);
  } catch (const StoreError &error) {
    // The store's own message goes to the log only; the client gets a general text.
    log_(QStringLiteral("database error: %1").arg(QString::fromStdString(error.what())));
    return Reply::error(500, "Internal server error");
  }
}

// Does not look for an account, so the answer is the same for a known and an unknown address;
// verifyCode() creates the account when there is none. A code requested at 12:00 expires at 12:10.
Reply AccountApi::requestCode(const Json &body) {
  const auto email = emailFrom(body);
  const auto code = secrets::oneTimeCode();
  store_.saveCode(email, secrets::sha256Hex(code),
                  QDateTime::currentDateTimeUtc().addSecs(kCodeLifetimeSeconds), kCodeAttempts);
  // Stands in for the e-mail a real service would send.
  log_(QStringLiteral("code for %1: %2").arg(email, code));
  return Reply::noContent();
}

Reply AccountApi::verifyCode(const Json &body) {
  const auto email = emailFrom(body);
  const auto code = optionalText(body, "code").value_or(QString()).trimmed();
  if (code.isEmpty())
    throw BadInput{"Code is required"};
  // Checked before the code is, so a refused name does not use the code up.
  const auto displayName =
      limitedText(optionalText(body, "display_name").value_or(QString()).trimmed(),
                  "Display name", 100);
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
  // Text that cannot be a code is refused here and never reaches the store's check. The message is
  // the one for a wrong code.
  if (!sixDigits.match(code).hasMatch())
    throw BadInput{"Invalid or expired code"};

  // Every result but Accepted throws, so what follows runs only for a code the store has accepted.
  switch (store_.checkCode(email, secrets::sha256Hex(code), QDateTime::currentDateTimeUtc())) {
    case CodeCheck::Accepted:
      break;
    case CodeCheck::Exhausted:
      throw BadInput{"Too many attempts. Request a new code"};
    case CodeCheck::Wrong:
    case CodeCheck::Missing:
      throw BadInput{"Invalid or expired code"};
  }

  auto account = store_.accountByEmail(email);
  if (!account)
    account = store_.createAccount(
        email, displayName.isEmpty() ? email.section(QLatin1Char('@'), 0, 0) : displayName,
        demoNetwork());
  const auto token = secrets::randomToken(kTokenBytes);
  // The store gets the hash and the client the token itself, which cannot be read back from the
  // store later.
  store_.createSession(secrets::sha256Hex(token), account->id);
  return Reply::json(200, Json{{"token", utf8(token)},
                               {"account", accountJson(*account)},
                               {"preferences", preferencesJson(store_.preferences(account->id))}});
}

Reply AccountApi::me(const Account &account) { return Reply::json(200, accountJson(account)); }

Reply AccountApi::preferences(const Account &account) {
  return Reply::json(200, preferencesJson(store_.preferences(account.id)));
}

// Changes a copy and saves it once at the end, so one bad field leaves everything as it was:
// {"locale": "de", "auto_connect": 1} gives 400 and the locale is not changed. A null counts as
// left out, an empty text is stored.
Reply AccountApi::savePreferences(const Account &account, const Json &body) {
  // Keys left out keep their stored values.
  auto p = store_.preferences(account.id);
  if (auto v = optionalText(body, "locale"))
    p.locale = limitedText(*v, "Locale", 35);
  if (auto v = optionalText(body, "device_name"))
    p.deviceName = limitedText(*v, "Device name", 255);
  if (auto v = optionalText(body, "default_ssh_user"))
    p.defaultSshUser = limitedText(*v, "Default SSH user", 255);
  if (const auto it = body.find("auto_connect"); it != body.end() && !it->is_null()) {
    // Tested before get<bool>(), which would throw the JSON library's own exception for another
    // type, and handle() does not catch that one.
    if (!it->is_boolean())
      throw BadInput{"\"auto_connect\" must be true or false"};
    p.autoConnect = it->get<bool>();
  }
  store_.savePreferences(account.id, p);
  return Reply::json(200, preferencesJson(p));
}

Reply AccountApi::enrollmentKey(const Account &account) {
  const auto key = QStringLiteral("tarnel-ek-") + secrets::randomToken(24);
  // The hash covers the whole key, its fixed beginning included, so a lookup has to hash the full
  // text the client was given. The key is valid for one hour.
  store_.addEnrollmentKey(secrets::sha256Hex(key), account.id,
                          QDateTime::currentDateTimeUtc().addSecs(kEnrollmentKeyLifetimeSeconds));
  return Reply::json(200, Json{{"key", utf8(key)}});
}

Reply AccountApi::nodes(const Account &account) {
  // Taken once, so that the times of all nodes in the list are counted from the same moment.
  const auto now = QDateTime::currentDateTimeUtc();
  // Made an array explicitly, so that an account without nodes gets [] and not null.
  Json data = Json::array();
  for (const auto &node : store_.nodes(account.id))
    data.push_back(nodeJson(node, now));
  return Reply::json(200, Json{{"data", std::move(data)}});
}

Reply AccountApi::renameNode(const Account &account, const QString &nodeId, const Json &body) {
  // Comes before the hostname is checked, so an unknown node gives 404 even when the body is bad
  // too.
  if (!store_.node(account.id, nodeId))
    return Reply::error(404, "Node not found");
  const auto hostname =
      limitedText(optionalText(body, "hostname").value_or(QString()).trimmed(), "Hostname", 255);
  if (hostname.isEmpty())
    throw BadInput{"Hostname is required"};
  // The DNS name is derived from the hostname, so the two are always saved together here.
  store_.renameNode(account.id, nodeId, hostname, meshDnsName(hostname));
  return Reply::json(200, nodeJson(*store_.node(account.id, nodeId),
                                   QDateTime::currentDateTimeUtc()));
}

Reply AccountApi::deleteNode(const Account &account, const QString &nodeId) {
  if (!store_.deleteNode(account.id, nodeId))
    return Reply::error(404, "Node not found");
  return Reply::noContent();
}

Reply AccountApi::logout(const QString &tokenHash) {
  // Ends the session this request came with, by its token; the account's other sessions are not
  // addressed.
  store_.deleteSession(tokenHash);
  return Reply::noContent();
}

Reply AccountApi::deleteAccount(const Account &account) {
  store_.deleteAccount(account.id);
  return Reply::noContent();
}

}  // namespace tarnel::service
