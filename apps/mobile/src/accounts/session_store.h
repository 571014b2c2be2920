// The stored forms of the signed-in accounts: the session map (account id -> bearer token) as
// one secure-storage entry, and the e-mail of the account active last as a preference.
#pragma once

#include <QString>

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

}  // namespace detail
}  // namespace tarnel
