// Connect links of the app's own "tarnel" scheme, sent by the companion terminal app.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace tarnel {

struct ConnectDeepLink {
  // Where to return after connecting; only schemes of kAllowedCallbackSchemes are kept.
  std::optional<QUrl> callbackUrl;

  // The link, or nothing when the text is not a connect link.
  static std::optional<ConnectDeepLink> parse(const QString& text);
  // The "callback" query value when it is a URI of an allowed scheme.
  static std::optional<QUrl> callbackFrom(const QUrl& uri);
};

}  // namespace tarnel
