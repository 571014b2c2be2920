/*
 * Builds a switch plan in two awaited steps: the stored token is looked up by the profile's id,
 * then exchanged for an enrollment key. Nothing is stored here, and a plan is returned only with
 * both values non-empty.
 */
#include "accounts/account_switch.h"

#include <utility>

#include "core/errors.h"
#include "l10n/l10n.h"

namespace tarnel {

AccountSwitcher::AccountSwitcher(ReadSessions readSessions, FetchEnrollmentKey fetchEnrollmentKey)
    : readSessions_(std::move(readSessions)), fetchEnrollmentKey_(std::move(fetchEnrollmentKey)) {}

QCoro::Task<AccountSwitchPlan> AccountSwitcher::prepare(AccountProfile profile) const {
  const Json sessions = co_await readSessions_();
  const std::string id = profile.id.toStdString();
  QString token;
  // The type is tested first because get<std::string>() throws on any other JSON type; such an
  // entry counts as missing.
  if (const auto it = sessions.find(id); it != sessions.end() && it->is_string())
    token = QString::fromStdString(it->get<std::string>());
  // Checked before the fetch, so no key is requested with an empty token.
  if (token.isEmpty()) {
    throw AccountSwitchException(
        L::t(QStringLiteral("Esta cuenta no tiene una sesión guardada. Inicia sesión de nuevo.")));
  }
  const QString key = co_await fetchEnrollmentKey_(token);
  if (key.isEmpty())
    throw AccountSwitchException(L::t(QStringLiteral("El servidor no devolvió una auth key.")));
  co_return AccountSwitchPlan{std::move(profile), token, key};
}

}  // namespace tarnel
