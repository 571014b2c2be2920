/*
 * Draws random credentials from the system generator, and hashes and compares them without keeping
 * any state between calls.
 */
#include "secrets.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace tarnel::service::secrets {
namespace {

QByteArray randomBytes(int count) {
  QByteArray out(count, Qt::Uninitialized);
  auto *rng = QRandomGenerator::system();
  for (auto &byte : out)
    byte = static_cast<char>(rng->bounded(256));
  return out;
}

}  // namespace

QString randomToken(int bytes) {
  return QString::fromLatin1(randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding |
                                                         QByteArray::OmitTrailingEquals));
}

QString randomHex(int bytes) { return QString::fromLatin1(randomBytes(bytes).toHex()); }

QString oneTimeCode() {
  // The bound is exclusive, so the number lies in 0 to 999999; padding to width 6 turns 42 into
  // 000042.
  return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                  QLatin1Char('0'));
}

QString sha256Hex(const QString &text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
  if (a.size() != b.size())
    return false;
  // Differences are gathered over the full length without an early exit; only a length mismatch,
  // tested above, returns sooner.
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace tarnel::service::secrets
