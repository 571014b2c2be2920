// One local account service for one test: its own process on free ports, its own database
// file, its log read for the one-time codes, and its fault switch.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <map>

#include "net/account_client.h"

namespace tarnel::testing {

class AccountService {
 public:
  // Starts the service with its database in `directory`; throws when it does not come up.
  explicit AccountService(const QString& directory);
  ~AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  const QString& url() const { return url_; }
  AccountApiClient client() const;

  // The newest one-time code the service logged for `email`, once each; waits for it.
  QString codeFor(const QString& email);
  // How many requests the service answered for a method and path, e.g. "PUT /api/v1/account/me".
  int requests(const QString& methodAndPath) const;
  // Signs in through the service's own protocol, as a second device would.
  AccountSessionBundle signIn(const QString& email, const QString& displayName = {});

  // A fault rule (JSON, see the service's --fault), until clearFaults().
  void addFault(const QByteArray& rule);
  void clearFaults();
  // Ends the process: later requests find nothing listening.
  void stop();
  // Starts it again after stop(), on the same ports and database: the stored sessions of the
  // accounts signed in before are valid again.
  void restart();

 private:
  void start(const QString& port, const QString& adminPort);
  void adminRequest(const QByteArray& method, const QByteArray& body);

  QString directory_;
  QProcess process_;
  QByteArray log_;
  QString url_;
  QString adminUrl_;
  std::map<QString, int> codesTaken_;
};

}  // namespace tarnel::testing
