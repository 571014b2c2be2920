/*
 * Converts the session map between stored text and JSON, and merges the check's outcome into it.
 * Member order survives each step because Json is an ordered map.
 */
#include "accounts/session_store.h"

namespace tarnel::detail {

Json decodeSessions(const QString& stored) {
  Json sessions = Json::object();
  if (stored.isEmpty()) return sessions;
  if (stored.startsWith(QLatin1Char('{'))) {
    // A text that starts with "{" but is not a valid object falls through and is kept whole as a
    // legacy token.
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
  // A null value also counts as empty here, so it gives "{}" rather than "null".
  return QString::fromStdString(sessions.empty() ? std::string("{}") : sessions.dump());
}

namespace {

// The object with one member renamed, every member in its place.
Json renamed(const Json& sessions, const std::string& from, const std::string& to) {
  // Rebuilt because erasing and adding the key would move the entry to the end.
  Json result = Json::object();
  for (const auto& [key, value] : sessions.items()) result[key == from ? to : key] = value;
  return result;
}

}  // namespace

void applyCheck(Json& sessions, const std::vector<CheckedSession>& outcome) {
  for (const CheckedSession& checked : outcome) {
    const auto stored = sessions.find(checked.key);
    if (stored == sessions.end() || !stored->is_string() ||
        stored->get_ref<const std::string&>() != checked.token) {
      continue;  // changed since it was checked: the newer value stands
    }
    if (!checked.accountId) {
      sessions.erase(checked.key);
    } else if (*checked.accountId != checked.key) {
      // With "legacy" confirmed as "7", {"legacy":"a","7":"b"} becomes {"7":"b"}, while
      // {"legacy":"a"} becomes {"7":"a"}.
      if (sessions.contains(*checked.accountId)) {
        sessions.erase(checked.key);
      } else {
        sessions = renamed(sessions, checked.key, *checked.accountId);
      }
    }
  }
}

}  // namespace tarnel::detail
