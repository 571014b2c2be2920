/*
 * Carries out the account operations as HTTPS requests and turns the JSON answers into records.
 * Each operation goes through exchange, which checks the address and the pin setting, sends, and
 * turns a bad status into an exception; all but nodes reach it through request, which also parses
 * the body into an object. The client keeps no token: callers pass it each time, and an empty one
 * sends no authorization header. Completion without an exception is the sign of success for
 * operations that return nothing.
 */
#include "net/account_client.h"

#include <QStringDecoder>

#include "core/errors.h"
#include "net/https_transport.h"
#include "l10n/l10n.h"
#include "net/tls_pin.h"

namespace tarnel {

namespace detail {

// Lets callers look up keys without testing the type first: a list, a text or null then behaves
// like an object with every key missing.
Json map(const Json& value) {
  return value.is_object() ? value : Json::object();
}

// dump() serves what is not a string: 42 gives "42" and true gives "true". A missing key and an
// empty string look the same to the caller.
QString jsonText(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (found->is_string()) return QString::fromStdString(found->get<std::string>());
  return QString::fromStdString(found->dump());
}

// A slash in an id becomes %2F, so the id remains a single path segment. The encoded result is
// plain ASCII, which is why reading it as Latin-1 loses nothing.
QString encodeUriComponent(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

}  // namespace detail

namespace {

// UTF-8 bytes (isUtf8) as text, as the decoder reads them: a leading byte-order mark is dropped.
QString decoded(const QByteArray& utf8) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  return decoder.decode(utf8);
}

// The message of a non-2xx answer: "error" of its JSON object as text, else the whole body.
QString errorMessage(const QString& body) {
  // A body that is no JSON, such as a proxy's HTML page, or JSON that is not an object, falls
  // through and is returned whole. An "error" that is an empty text gives an empty message, which
  // exchange replaces with the status.
  if (const std::optional<Json> parsed = tryReadJson(body.toStdString())) {
    const Json object = detail::map(*parsed);
    const auto found = object.find("error");
    if (found != object.end() && !found->is_null()) return detail::jsonText(object, "error");
  }
  return body;
}

const QString kPinMismatch = QStringLiteral("El certificado del servidor no coincide con el TLS pin configurado.");

// The account of an answer, refused unless it has an id to store its session under.
AccountProfile identifiedProfile(const Json& object) {
  // Stricter than jsonText, which would turn a numeric id 7 into "7": here the id must be a JSON
  // string and not empty.
  const auto id = object.find("id");
  if (id == object.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
    throw FormatException(L::t(QStringLiteral("El servidor devolvió una sesión inválida")));
  return AccountProfile::fromJson(object);
}

// The node's own path. Ids that are not one node's segment ("", "." and "..", which percent-
// encoding leaves alone and which servers and proxies may resolve to the collection or the
// account itself) are refused before anything is sent.
QString nodePath(const QString& nodeId) {
  if (nodeId.isEmpty() || nodeId == QLatin1String(".") || nodeId == QLatin1String(".."))
    throw FormatException(L::t(QStringLiteral("Identificador de dispositivo no válido")));
  return QStringLiteral("/api/v1/account/nodes/") + detail::encodeUriComponent(nodeId);
}

}  // namespace

QCoro::Task<QByteArray> AccountApiClient::exchange(QByteArray method, QString path,
                                                   std::optional<Json> body, QString token) const {
  // Everything the exchange needs from *this is read before the first suspension.
  QUrl url = requireHttpsEndpoint(baseUrl_.trimmed());
  // Replaces whatever path the base address had. Strict mode takes the path as already
  // percent-encoded, as nodePath supplies it.
  url.setPath(path, QUrl::StrictMode);
  url.setQuery(QString());
  url.setFragment(QString());

  const QString pinSetting = tlsPin_.trimmed();
  // Checked before anything is sent, so a malformed pin setting stops the request instead of
  // weakening it. The trimmed setting, not the parsed pins, is what goes on to the transport.
  if (!normalizePins(pinSetting)) throw FormatException(L::t(QStringLiteral("TLS pin inválido")));

  HttpRequest exchange{method, url, {{"accept", "application/json"}}, std::nullopt};
  // Requests made before sign-in pass no token and go out without this header.
  if (!token.isEmpty()) exchange.headers.append({QByteArray("authorization"), "Bearer " + token.toUtf8()});
  if (body) {
    exchange.headers.append({QByteArray("content-type"), QByteArray("application/json; charset=utf-8")});
    exchange.body = QByteArray::fromStdString(body->dump());
  }

  HttpResponse response;
  try {
    if (transport_) {
      QCoro::Task<HttpResponse> sending = transport_(std::move(exchange), pinSetting);
      response = co_await std::move(sending);
    } else {
      // The client lives in the coroutine's frame, so it outlasts the suspension while its request
      // is under way.
      const PinnedHttpClient http = createPinnedHttpClient(pinSetting);
      QCoro::Task<HttpResponse> sending = http.send(std::move(exchange));
      response = co_await std::move(sending);
    }
  } catch (const TlsHandshakeException& error) {
    // The cause is recognised by the text of the error, so these strings must match what the TLS
    // layer puts there. Other handshake failures are passed on unchanged.
    if (error.text().contains(QLatin1String("CERTIFICATE_VERIFY_FAILED")) ||
        error.text().contains(QLatin1String("TLS SPKI pin mismatch"))) {
      throw FormatException(L::t(kPinMismatch));
    }
    throw;
  }

  // Comes before the status test, so an error page in another encoding is reported as a
  // FormatException and its status is not passed on.
  if (!isUtf8({response.body.constData(), static_cast<std::size_t>(response.body.size())}))
    throw FormatException(QStringLiteral("Invalid UTF-8 in the response body"));
  // Redirects count as failures too: a 302 that arrives here ends as an AccountApiException and is
  // not followed.
  if (response.statusCode < 200 || response.statusCode > 299) {
    QString message = errorMessage(decoded(response.body));
    if (message.isEmpty()) message = QStringLiteral("HTTP %1").arg(response.statusCode);
    throw AccountApiException(response.statusCode, message);
  }
  co_return std::move(response.body);
}

// The result is an object whatever the body held, which the lookups in the operations below rely
// on. `answer` is a local so that its bytes outlive the view being parsed.
QCoro::Task<Json> AccountApiClient::request(QByteArray method, QString path, std::optional<Json> body,
                                            QString token) const {
  QCoro::Task<QByteArray> sending = exchange(std::move(method), std::move(path), std::move(body), std::move(token));
  const QByteArray answer = co_await std::move(sending);
  const std::optional<std::string_view> text = nonBlankText(answer);
  if (!text) co_return Json::object();
  co_return detail::map(readJson(*text));
}

AccountProfile AccountProfile::fromJson(const Json& object) {
  return {detail::jsonText(object, "id"), detail::jsonText(object, "email"),
          detail::jsonText(object, "display_name")};
}

// auto_connect is on only for a JSON true; a missing key, null, 1 or "true" all leave it off.
SyncedPreferences SyncedPreferences::fromJson(const Json& object) {
  const auto autoConnect = object.find("auto_connect");
  return {detail::jsonText(object, "locale"), detail::jsonText(object, "device_name"),
          detail::jsonText(object, "default_ssh_user"),
          autoConnect != object.end() && autoConnect->is_boolean() && autoConnect->get<bool>()};
}

// Writes all four keys even when a text is empty, so an empty locale is sent as "" and not left
// out.
Json SyncedPreferences::toJson() const {
  Json object = Json::object();
  object["locale"] = locale.toStdString();
  object["device_name"] = deviceName.toStdString();
  object["default_ssh_user"] = defaultSshUser.toStdString();
  object["auto_connect"] = autoConnect;
  return object;
}

// Checks nothing: a bad address or pin setting shows up as an exception from the first operation.
AccountApiClient::AccountApiClient(QString baseUrl, QString tlsPin, Transport transport)
    : baseUrl_(std::move(baseUrl)), tlsPin_(std::move(tlsPin)), transport_(std::move(transport)) {}

// Tests the same UTF-8 bytes that exchange puts into the authorization header.
bool AccountApiClient::canSendToken(const QString& token) {
  return isHttpFieldValue(token.toUtf8());
}

// Bypasses request, so the bytes are neither parsed nor checked to be JSON here. The {} is the
// absent body: no content type is sent either.
QCoro::Task<QByteArray> AccountApiClient::nodes(QString token) const {
  QCoro::Task<QByteArray> sending = exchange("GET", QStringLiteral("/api/v1/account/nodes"), {}, token);
  co_return co_await std::move(sending);
}

QCoro::Task<AccountProfile> AccountApiClient::me(QString token) const {
  co_return identifiedProfile(
      co_await request("GET", QStringLiteral("/api/v1/account/me"), {}, token));
}

QCoro::Task<SyncedPreferences> AccountApiClient::preferences(QString token) const {
  co_return SyncedPreferences::fromJson(
      co_await request("GET", QStringLiteral("/api/v1/account/preferences"), {}, token));
}

// Returns what the service answered, not what was sent, so a value the service changed reaches the
// caller.
QCoro::Task<SyncedPreferences> AccountApiClient::savePreferences(QString token,
                                                                 SyncedPreferences preferences) const {
  co_return SyncedPreferences::fromJson(co_await request(
      "PUT", QStringLiteral("/api/v1/account/preferences"), preferences.toJson(), token));
}

QCoro::Task<> AccountApiClient::requestOTP(QString email) const {
  Json body = Json::object();
  body["email"] = email.toStdString();
  co_await request("POST", QStringLiteral("/api/v1/account/otp/request"), body);
}

// Without an "account" the default null becomes an empty object and identifiedProfile refuses the
// sign-in. Missing "preferences" are tolerated and give empty texts and auto-connect off. value()
// needs an object, which request guarantees.
QCoro::Task<AccountSessionBundle> AccountApiClient::verifyOTP(QString email, QString code,
                                                              QString displayName) const {
  Json body = Json::object();
  body["email"] = email.toStdString();
  body["code"] = code.toStdString();
  body["display_name"] = displayName.toStdString();
  const Json answer = co_await request("POST", QStringLiteral("/api/v1/account/otp/verify"), body);
  co_return AccountSessionBundle{
      detail::jsonText(answer, "token"),
      identifiedProfile(detail::map(answer.value("account", Json()))),
      SyncedPreferences::fromJson(detail::map(answer.value("preferences", Json())))};
}

// A 2xx without a usable "key" is treated as a failure, so the caller never receives an empty key.
QCoro::Task<QString> AccountApiClient::createEnrollmentKey(QString token) const {
  const Json answer =
      co_await request("POST", QStringLiteral("/api/v1/account/enrollment-key"), {}, token);
  const QString key = detail::jsonText(answer, "key");
  if (key.isEmpty()) throw FormatException(L::t(QStringLiteral("El servidor no devolvió una auth key.")));
  co_return key;
}

// nodePath throws for an unusable id before a request is made; as this is a coroutine, the
// exception reaches the caller when the task is awaited.
QCoro::Task<> AccountApiClient::renameNode(QString token, QString nodeId, QString newName) const {
  Json body = Json::object();
  body["hostname"] = newName.toStdString();
  co_await request("PATCH", nodePath(nodeId), body, token);
}

QCoro::Task<> AccountApiClient::deleteNode(QString token, QString nodeId) const {
  co_await request("DELETE", nodePath(nodeId), {}, token);
}

// Speaks to the service alone; a session stored on the device is not touched here.
QCoro::Task<> AccountApiClient::logout(QString token) const {
  co_await request("POST", QStringLiteral("/api/v1/account/logout"), {}, token);
}

// The path is the account itself, with its closing slash; this is the address an empty node id
// could otherwise come near, hence the refusal in nodePath.
QCoro::Task<> AccountApiClient::deleteAccount(QString token) const {
  co_await request("DELETE", QStringLiteral("/api/v1/account/"), {}, token);
}

}  // namespace tarnel
