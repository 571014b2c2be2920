// The stored forms of the signed-in accounts: the session map (account id -> bearer token) as
// one secure-storage entry, and the e-mail of the account active last as a preference.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "net/account_client.h"

namespace tarnel {

inline constexpr const char kSessionStorageKey[] = "tarnel.account.session";
inline constexpr const char kActiveAccountEmailKey[] = "tarnel_active_account_email";
// The map key of a value stored in the old single-account form (a bare token).
inline constexpr const char kLegacySessionKey[] = "legacy";

namespace detail {

// The stored text as a session map: a text that begins with "{" and decodes to a JSON object
// keeps its members in order, each value as text (a JSON string unchanged, anything else in
// its JSON form); the empty text is the empty map; anything else is {"legacy": text}.
Json decodeSessions(const QString& stored);
// The compact JSON text of the map in its order; "{}" for the empty map.
QString encodeSessions(const Json& sessions);

// What the start-up check found for one stored session: the account id the service reported
// for its token, or nothing when the session is dead.
struct CheckedSession {
  std::string key;
  std::string token;
  std::optional<std::string> accountId;
};

// The start-up check's outcome applied to the map as it is stored now, which other instances
// may have changed since the check read it. Only entries that still hold the token the check
// saw are touched: a dead one is removed; one confirmed under another key (the old form's
// "legacy") takes the account id in its place, or goes when that id is stored already.
void applyCheck(Json& sessions, const std::vector<CheckedSession>& outcome);

}  // namespace detail
}  // namespace tarnel
