/*
 * Turns a JSON rule into a FaultRule and picks the rule that applies to a request. Parsing
 * collects the reply's parts first and checks their combination afterwards, so key order does not
 * matter. The table is searched in the order rules were added, and using a rule may remove it.
 */
#include "faults.h"

#include <stdexcept>

namespace tarnel::service {
namespace {

[[noreturn]] void refuse(const std::string &message) { throw std::invalid_argument(message); }

QString text(const Json &value, const char *key) {
  if (!value.is_string())
    refuse(std::string("\"") + key + "\" must be a string");
  return QString::fromStdString(value.get<std::string>());
}

int integer(const Json &value, const char *key, int min, int max) {
  // The range is checked as long long, before the value is narrowed to int.
  if (!value.is_number_integer() || value.get<long long>() < min || value.get<long long>() > max)
    refuse(std::string("\"") + key + "\" must be an integer from " + std::to_string(min) +
           " to " + std::to_string(max));
  return value.get<int>();
}

bool matches(const FaultRule &rule, const QString &method, const QString &path) {
  if (!rule.method.isEmpty() && rule.method != method)
    return false;
  if (rule.path.isEmpty())
    return true;
  if (rule.path.endsWith(QLatin1Char('*')))
    return path.startsWith(rule.path.chopped(1));
  return rule.path == path;
}

}  // namespace

FaultRule parseFaultRule(const QByteArray &json) {
  // With false as the last argument a syntax error yields a discarded value instead of an
  // exception; that is no object, so it is refused just below.
  const auto doc = Json::parse(json.toStdString(), nullptr, false);
  if (!doc.is_object())
    refuse("a fault rule must be a JSON object");
  FaultRule rule;
  std::optional<int> status;
  std::optional<QByteArray> body;
  QByteArray contentType;
  QByteArray location;
  for (const auto &[key, value] : doc.items()) {
    if (key == "path")
      rule.path = text(value, "path");
    else if (key == "method")
      rule.method = text(value, "method").toUpper();
    else if (key == "count")
      rule.count = integer(value, "count", 1, 1000000);
    else if (key == "delay_ms")
      rule.delayMs = integer(value, "delay_ms", 0, 600000);
    else if (key == "drop") {
      if (!value.is_boolean())
        refuse("\"drop\" must be true or false");
      rule.drop = value.get<bool>();
    } else if (key == "status")
      status = integer(value, "status", 100, 599);
    else if (key == "body")
      body = text(value, "body").toUtf8();
    else if (key == "body_base64") {
      auto decoded = QByteArray::fromBase64Encoding(text(value, "body_base64").toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded)
        refuse("\"body_base64\" is not Base64");
      body = *decoded;
    } else if (key == "content_type")
      contentType = text(value, "content_type").toUtf8();
    else if (key == "location")
      location = text(value, "location").toUtf8();
    else
      refuse("unknown key \"" + key + "\"");
  }
  // {"location": "/x"} alone thus becomes a 302 with an empty body and no content type.
  if (!location.isEmpty() && !status)
    status = 302;
  if (status) {
    Reply reply;
    reply.status = *status;
    reply.body = body.value_or(QByteArray());
    reply.contentType = !contentType.isEmpty() ? contentType
                        : body             ? QByteArray("application/json")
                                           : QByteArray();
    if (!location.isEmpty())
      reply.headers.append({"Location", location});
    rule.reply = reply;
  } else if (body || !contentType.isEmpty()) {
    refuse("a body needs a \"status\"");
  }
  // A rule with only a path, or with a delay of 0, would change nothing and is refused.
  if (!rule.drop && !rule.reply && rule.delayMs == 0)
    refuse("a fault rule needs \"delay_ms\", \"drop\", \"status\" or \"location\"");
  return rule;
}

std::optional<FaultRule> FaultTable::take(const QString &method, const QString &path) {
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (!matches(*it, method, path))
      continue;
    // Copied before the count drops, because erase destroys the original. A rule with count 2 is
    // left with 1 after the first match and removed at the second; one without a count stays.
    FaultRule rule = *it;
    if (it->count && --*it->count == 0)
      rules_.erase(it);
    return rule;
  }
  return std::nullopt;
}

}  // namespace tarnel::service
