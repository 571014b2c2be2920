// Public-key pinning for the account service: pin settings, HTTPS endpoints and the DER walk
// that finds a certificate's SubjectPublicKeyInfo.
#pragma once

#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "net/https_transport.h"

namespace tarnel {

// "sha256:" + 64 hexadecimal digits (any case, surrounding white space allowed) -> the pin in
// lower case; anything else -> nothing.
std::optional<QString> normalizePin(const QString& text);

// Splits a setting at runs of commas and white space. Distinct pins in order of first
// appearance; nothing when a piece is not a pin or no pin is present.
std::optional<QStringList> normalizePins(const QString& text);

// The parsed URL, or FormatException "A valid HTTPS endpoint is required".
QUrl requireHttpsEndpoint(const QString& text);

// "sha256:" + the lower-case hex SHA-256 of the certificate's SPKI element; nothing when the
// DER walk fails.
std::optional<QString> pinOfCertificate(QByteArrayView certificateDer);

// A client for one exchange that trusts exactly the keys pinned in `text`. FormatException
// "A valid TLS SPKI pin is required" when the setting holds no valid pin.
PinnedHttpClient createPinnedHttpClient(const QString& text);

namespace detail {

// The separator of pin settings: "[,\s]+" with \s covering Unicode white space. Built once.
const QRegularExpression& pinSeparator();

// One DER element: its identifier byte and where its content lies in the input.
struct Element {
  int tag = 0;
  qsizetype contentOffset = 0;
  qsizetype contentLength = 0;

  qsizetype end() const { return contentOffset + contentLength; }
  bool operator==(const Element&) const = default;
};

// The element at `offset` (single-byte tag, short or 1-4 byte long-form length), or nothing
// when it is malformed or runs past the end of `bytes`.
std::optional<Element> readElement(QByteArrayView bytes, qsizetype offset);

// A view into `certificateDer` of the complete SubjectPublicKeyInfo element (tag and length
// included), or nothing.
std::optional<QByteArrayView> subjectPublicKeyInfo(QByteArrayView certificateDer);

// Whether the certificate's pin is one of `pins`. Compares every pin over its whole length, so
// the time taken does not reveal where or whether a pin matched.
bool matchesAny(QByteArrayView certificateDer, const QStringList& pins);

}  // namespace detail
}  // namespace tarnel
