#pragma once
// Random credentials from the system's CSPRNG and the digests under which they are stored.

#include <QByteArray>
#include <QString>

namespace tarnel::service::secrets {

// URL-safe Base64 of `bytes` random bytes, without padding.
QString randomToken(int bytes);
// Lower-case hexadecimal of `bytes` random bytes.
QString randomHex(int bytes);
// Six decimal digits, leading zeros kept.
QString oneTimeCode();
// Lower-case hexadecimal SHA-256 of the UTF-8 text.
QString sha256Hex(const QString &text);
// Equality that takes the same time wherever the first difference is.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

}  // namespace tarnel::service::secrets
