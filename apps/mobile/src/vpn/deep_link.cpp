#include "vpn/deep_link.h"

#include <QStringList>
#include <QUrlQuery>

namespace tarnel {
namespace {

// The companion terminal app is the only caller we return to.
const QStringList kAllowedCallbackSchemes{QStringLiteral("brinx1")};

}  // namespace

// Links and return URLs are read leniently, as browsers and shells pass them on: a stray "%" or
// a character that should have been escaped is taken as meant (escaped) rather than voiding
// the text.
std::optional<ConnectDeepLink> ConnectDeepLink::parse(const QString& text) {
  const QUrl uri(text.trimmed(), QUrl::TolerantMode);
  if (!uri.isValid() || uri.scheme().toLower() != QLatin1String("tarnel")) return std::nullopt;

  // tarnel://connect, tarnel:connect and tarnel:///connect name the same action; empty
  // segments (a trailing "/") do not count.
  QStringList names;
  if (const QString host = uri.host(QUrl::FullyDecoded); !host.isEmpty()) names << host;
  // Split before decoding: an escaped "/" belongs to its segment.
  for (const QString& segment : uri.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
    names << QUrl::fromPercentEncoding(segment.toUtf8());
  if (names.size() != 1 || names.front().toLower() != QLatin1String("connect"))
    return std::nullopt;

  return ConnectDeepLink{callbackFrom(uri)};
}

std::optional<QUrl> ConnectDeepLink::callbackFrom(const QUrl& uri) {
  const QUrlQuery query(uri);
  if (!query.hasQueryItem(QStringLiteral("callback"))) return std::nullopt;
  const QString value = query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded);
  if (value.isEmpty()) return std::nullopt;

  const QUrl callback(value, QUrl::TolerantMode);
  if (!callback.isValid() || callback.scheme().isEmpty()) return std::nullopt;
  if (!kAllowedCallbackSchemes.contains(callback.scheme().toLower())) return std::nullopt;
  return callback;
}

}  // namespace tarnel
