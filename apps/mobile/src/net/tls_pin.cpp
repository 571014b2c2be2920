/*
 * Turns typed pin text into a canonical list and decides whether a certificate's public key is on
 * it. Both sides end as "sha256:" plus 64 lower-case hex digits: the text through normalizePin,
 * the certificate by walking its DER to the key's element and hashing that. matchesAny then
 * compares the two character by character, so pins must be normalized before they reach it. Input
 * that does not parse yields nothing or a mismatch, and the functions that must return a client or
 * URL throw FormatException.
 */
#include "net/tls_pin.h"

#include <QCryptographicHash>

#include "core/errors.h"

namespace tarnel {

namespace {

constexpr QLatin1StringView kPinPrefix("sha256:");
// SHA-256 gives 32 bytes, written as two hex digits each.
constexpr qsizetype kDigestDigits = 64;

bool isHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

}  // namespace

std::optional<QString> normalizePin(const QString& text) {
  const QString pin = text.trimmed();
  if (!pin.startsWith(kPinPrefix, Qt::CaseSensitive)) return std::nullopt;
  const QStringView digits = QStringView(pin).mid(kPinPrefix.size());
  if (digits.size() != kDigestDigits) return std::nullopt;
  for (QChar c : digits) {
    if (!isHexDigit(c)) return std::nullopt;
  }
  // Lower case matches what toHex() yields in pinOfCertificate.
  return kPinPrefix + digits.toString().toLower();
}

std::optional<QStringList> normalizePins(const QString& text) {
  QStringList pins;
  for (const QString& piece : text.split(detail::pinSeparator(), Qt::SkipEmptyParts)) {
    const std::optional<QString> pin = normalizePin(piece);
    // One bad piece refuses the whole list, so a mistyped pin is not silently dropped.
    if (!pin) return std::nullopt;
    // Compared after normalizing, so pins that differ only in the case of their digits count once.
    if (!pins.contains(*pin)) pins.append(*pin);
  }
  if (pins.isEmpty()) return std::nullopt;
  return pins;
}

QUrl requireHttpsEndpoint(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::TolerantMode);
  const bool ok = url.isValid() && url.scheme().toLower() == QLatin1String("https") &&
                  !url.authority().isEmpty() && !url.host().isEmpty() && url.userInfo().isEmpty();
  if (!ok) throw FormatException(QStringLiteral("A valid HTTPS endpoint is required"));
  return url;
}

std::optional<QString> pinOfCertificate(QByteArrayView certificateDer) {
  const std::optional<QByteArrayView> spki = detail::subjectPublicKeyInfo(certificateDer);
  if (!spki) return std::nullopt;
  const QByteArray digest = QCryptographicHash::hash(*spki, QCryptographicHash::Sha256);
  return kPinPrefix + QString::fromLatin1(digest.toHex());
}

PinnedHttpClient createPinnedHttpClient(const QString& text) {
  std::optional<QStringList> pins = normalizePins(text);
  if (!pins) throw FormatException(QStringLiteral("A valid TLS SPKI pin is required"));
  return PinnedHttpClient(std::move(*pins));
}

namespace detail {

const QRegularExpression& pinSeparator() {
  // With Unicode properties, \s also splits at blanks beyond ASCII, such as a no-break space.
  static const QRegularExpression separator(QStringLiteral("[,\\s]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
  return separator;
}

std::optional<Element> readElement(QByteArrayView bytes, qsizetype offset) {
  const qsizetype size = bytes.size();
  if (offset < 0 || offset + 2 > size) return std::nullopt;
  // Plain char may be signed; unconverted, 0x82 could read as negative.
  const auto byteAt = [&](qsizetype i) { return static_cast<quint8>(bytes[i]); };
  Element element;
  element.tag = byteAt(offset);
  const quint8 first = byteAt(offset + 1);
  element.contentOffset = offset + 2;
  quint64 length = first;
  // Long form: the low seven bits count the length bytes that follow. 82 01 0A gives n = 2 and
  // length 266, with content starting at offset + 4. A count of zero (indefinite length) is
  // refused.
  if (first >= 0x80) {
    const qsizetype n = first & 0x7F;
    if (n == 0 || n > 4) return std::nullopt;
    if (offset + 2 + n > size) return std::nullopt;
    length = 0;
    for (qsizetype i = 0; i < n; ++i) length = (length << 8) | byteAt(offset + 2 + i);
    element.contentOffset = offset + 2 + n;
  }
  // Compared with what remains rather than added to the offset, so a huge length cannot overflow;
  // the cast below then fits too.
  if (length > static_cast<quint64>(size - element.contentOffset)) return std::nullopt;
  element.contentLength = static_cast<qsizetype>(length);
  return element;
}

std::optional<QByteArrayView> subjectPublicKeyInfo(QByteArrayView der) {
  constexpr int kSequence = 0x30;
  constexpr int kExplicitVersion = 0xA0;
  constexpr int kFieldsBeforeKey = 5;  // serialNumber, signature, issuer, validity, subject

  const std::optional<Element> outer = readElement(der, 0);
  if (!outer || outer->tag != kSequence) return std::nullopt;
  const std::optional<Element> tbs = readElement(der, outer->contentOffset);
  if (!tbs || tbs->tag != kSequence) return std::nullopt;
  const qsizetype tbsEnd = tbs->end();

  const std::optional<Element> first = readElement(der, tbs->contentOffset);
  if (!first) return std::nullopt;
  // The version is optional. Without it, the element just read is already the serial number, so
  // the walk starts there again.
  qsizetype cursor = first->tag == kExplicitVersion ? first->end() : tbs->contentOffset;

  for (int i = 0; i < kFieldsBeforeKey; ++i) {
    const std::optional<Element> field = readElement(der, cursor);
    if (!field) return std::nullopt;
    cursor = field->end();
    // readElement checks only against the whole buffer; this keeps the walk inside the enclosing
    // sequence.
    if (cursor > tbsEnd) return std::nullopt;
  }
  const std::optional<Element> spki = readElement(der, cursor);
  if (!spki || spki->tag != kSequence || spki->end() > tbsEnd) return std::nullopt;
  // Starts at the tag, not the content, because the digest covers the header too. The view borrows
  // the caller's bytes.
  return der.sliced(cursor, spki->end() - cursor);
}

bool matchesAny(QByteArrayView certificateDer, const QStringList& pins) {
  const std::optional<QString> own = pinOfCertificate(certificateDer);
  if (!own) return false;
  bool matched = false;
  for (const QString& pin : pins) {
    // Equal sizes keep the index below in range for both strings.
    if (pin.size() != own->size()) continue;
    char16_t difference = 0;
    // Differences are gathered without an early exit, so the time taken does not show where a pin
    // first differs.
    for (qsizetype i = 0; i < pin.size(); ++i) difference |= pin[i].unicode() ^ (*own)[i].unicode();
    matched |= difference == 0;
  }
  return matched;
}

}  // namespace detail
}  // namespace tarnel
