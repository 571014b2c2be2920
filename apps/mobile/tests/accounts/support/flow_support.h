// What the account flow tests share: the fixture with an in-memory secure store, the two
// users, and the service's fault rules.
#pragma once

#include <QStringList>
#include <algorithm>

#include "accounts_fixture.h"

namespace tarnel::testing {

inline const QString kAna = QStringLiteral("ana@example.org");
inline const QString kBo = QStringLiteral("bo@example.org");

struct Fixture : AccountsFixture {
  testing::MemorySecureStorage memory{channels.native()};

  bool wrote() const {
    return std::count(memory.calls.begin(), memory.calls.end(), "write") +
               std::count(memory.calls.begin(), memory.calls.end(), "delete") >
           0;
  }
  // Signs in through the gate's fields, as the user does; the gate's error text after it.
  QString signInAtGate(const QString& email) {
    controller.emailController()->setText(QStringLiteral("  ") + email + QStringLiteral(" "));
    await(controller.requestOTP());
    if (!controller.otpSent()) return QStringLiteral("no code was sent");
    controller.otpController()->setText(service.codeFor(email));
    await(controller.verifyOTP());
    return controller.accountError();
  }
  // Makes the account of `email` active in place of the active one, by `how`: "switch" to it
  // (a stored account), "sign-out" or "delete" of the active one (`email` is the one stored
  // next), or "sign-in" of it beside the active one through the gate. The e-mail of the
  // account active afterwards, or what went wrong.
  QString replaceActive(const QString& how, const QString& email) {
    if (how == QLatin1String("switch")) {
      const QList<AccountProfile>& accounts = controller.accounts();
      const auto to = std::find_if(accounts.begin(), accounts.end(),
                                   [&](const AccountProfile& profile) { return profile.email == email; });
      if (to == accounts.end()) return QStringLiteral("no stored account ") + email;
      await(controller.switchAccount(*to));
    } else if (how == QLatin1String("sign-out")) {
      await(controller.signOutAccount());
    } else if (how == QLatin1String("delete")) {
      await(controller.confirmDeleteAccount());
    } else if (how == QLatin1String("sign-in")) {
      controller.addAnotherAccount();
      controller.setEmailMode(true);
      if (const QString error = signInAtGate(email); !error.isEmpty()) return error;
    } else {
      return QStringLiteral("no way named ") + how;
    }
    return controller.account() ? controller.account()->email : QStringLiteral("no active account");
  }
};

// A fault rule of the service: answer `status` with {"error": error} (or `body`) on a path.
inline QByteArray fault(const char* path, int status, const QString& error = {},
                        const char* method = nullptr, std::optional<Json> body = std::nullopt) {
  Json rule{{"path", path}, {"status", status}};
  if (method) rule["method"] = method;
  if (body) {
    rule["body"] = body->dump();
  } else if (!error.isEmpty()) {
    rule["body"] = Json{{"error", error.toStdString()}}.dump();
  }
  return QByteArray::fromStdString(rule.dump());
}

inline QStringList emails(const QList<AccountProfile>& accounts) {
  QStringList list;
  for (const AccountProfile& profile : accounts) list << profile.email;
  return list;
}

}  // namespace tarnel::testing
