#include "accounts/session_store.h"

namespace tarnel::detail {

Json decodeSessions(const QString& stored) {
  Json sessions = Json::object();
  if (stored.isEmpty()) return sessions;
  if (stored.startsWith(QLatin1Char('{'))) {
    const std::optional<Json> decoded = tryReadJson(stored.toStdString());
    if (decoded && decoded->is_object()) {
      for (const auto& [id, value] : decoded->items())
        sessions[id] = value.is_string() ? value.get<std::string>() : value.dump();
      return sessions;
    }
  }
  sessions[kLegacySessionKey] = stored.toStdString();
  return sessions;
}

QString encodeSessions(const Json& sessions) {
  return QString::fromStdString(sessions.empty() ? std::string("{}") : sessions.dump());
}

}  // namespace tarnel::detail
