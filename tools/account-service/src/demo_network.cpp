/*
 * Builds the starting nodes from a fixed seed table, adding a random id, a random address and a
 * DNS name derived from the host name. The name rule is a function of its own, usable for other
 * host names too.
 */
#include "demo_network.h"

#include "secrets.h"

#include <QRandomGenerator>
#include <QSet>

namespace tarnel::service {
namespace {

QString freeMeshAddress(QSet<QString> &taken) {
  auto *rng = QRandomGenerator::system();
  for (;;) {
    // bounded(64) yields 0 to 63, so the second number runs from 64 to 127. The last runs from 1
    // to 254, leaving out 0 and 255.
    const auto ip = QStringLiteral("100.%1.%2.%3")
                        .arg(64 + rng->bounded(64))
                        .arg(rng->bounded(256))
                        .arg(1 + rng->bounded(254));
    if (!taken.contains(ip)) {
      taken.insert(ip);
      return ip;
    }
  }
}

}  // namespace

// A separator is added only after a kept character: "Bob's  PC!" becomes "bob-s-pc-", then loses
// its final hyphen. Different host names can share a result, as "a b" and "a-b" do.
QString meshDnsName(const QString &hostname) {
  QString label;
  bool hyphen = false;
  for (const QChar c : hostname.toLower()) {
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
      label += c;
      hyphen = false;
    } else if (!label.isEmpty() && !hyphen) {
      label += QLatin1Char('-');
      hyphen = true;
    }
  }
  while (label.endsWith(QLatin1Char('-')))
    label.chop(1);
  // A name such as "!!!" leaves nothing, so it becomes "node.mesh.internal".
  if (label.isEmpty())
    label = QStringLiteral("node");
  return label + QStringLiteral(".mesh.internal");
}

std::vector<Node> demoNetwork() {
  struct Seed {
    const char *hostname, *os, *osVersion;
    qint64 seenSecondsAgo;
  };
  const Seed seeds[] = {
      {"build-server", "linux", "Debian 12", 12},
      {"studio-mac", "macOS", "14.5", 45},
      {"pocket-iphone", "iOS", "17.5", 3 * 3600},
      {"gaming-pc", "windows", "11 23H2", 2 * 86400},
  };
  // Addresses are distinct within one call only.
  QSet<QString> taken;
  std::vector<Node> nodes;
  for (const auto &s : seeds) {
    Node n;
    n.id = QStringLiteral("n") + secrets::randomHex(6);
    n.hostname = QString::fromLatin1(s.hostname);
    n.ip = freeMeshAddress(taken);
    n.dnsName = meshDnsName(n.hostname);
    n.os = QString::fromLatin1(s.os);
    n.osVersion = QString::fromLatin1(s.osVersion);
    n.approved = true;
    n.seenSecondsAgo = s.seenSecondsAgo;
    nodes.push_back(n);
  }
  return nodes;
}

}  // namespace tarnel::service
