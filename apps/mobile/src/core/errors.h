// The application's error values. Every failure that reaches the user is one of these (or a
// std::exception from a library); MeshHomePageState::humanError turns any of them into text.
#pragma once

#include <QString>
#include <exception>

#include "tarnel/channels/encodable_value.h"

namespace tarnel {

// Base of our errors: text() is the error's text form, what() the same in UTF-8.
class Error : public std::exception {
 public:
  explicit Error(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}
  const QString& text() const { return text_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString text_;
  QByteArray utf8_;
};

// A message meant for the user, shown unchanged. Also raised by the JSON and number decoders.
class FormatException : public Error {
 public:
  explicit FormatException(QString message) : Error(message), message_(std::move(message)) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class TlsHandshakeException : public Error {
 public:
  explicit TlsHandshakeException(QString message) : Error(std::move(message)) {}
};

// A transport failure of the HTTP client. Its text keeps the operating system's wording
// ("Connection refused", "timed out") for the user texts that look for it.
class NetworkException : public Error {
 public:
  explicit NetworkException(QString message)
      : Error(QStringLiteral("NetworkException: ") + message) {}
};

// An answer of the account service whose status is not 2xx.
class AccountApiException : public Error {
 public:
  AccountApiException(int statusCode, QString message)
      : Error(message.isEmpty() ? QStringLiteral("HTTP %1").arg(statusCode) : message),
        statusCode_(statusCode), message_(std::move(message)) {}
  int statusCode() const { return statusCode_; }
  const QString& message() const { return message_; }

 private:
  int statusCode_;
  QString message_;
};

class AccountSwitchException : public Error {
 public:
  explicit AccountSwitchException(QString message) : Error(std::move(message)) {}
};

// An error answer of the native side of a channel.
class PlatformException : public Error {
 public:
  PlatformException(QString code, QString message, channels::EncodableValue details,
                    bool hasMessage = true)
      : Error(QStringLiteral("PlatformException(%1, %2)").arg(code, message)),
        code_(std::move(code)), message_(std::move(message)), details_(std::move(details)),
        hasMessage_(hasMessage) {}
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  bool hasMessage() const { return hasMessage_; }
  const channels::EncodableValue& details() const { return details_; }

 private:
  QString code_;
  QString message_;
  channels::EncodableValue details_;
  bool hasMessage_;
};

// No native handler for the channel, or the handler answered "not implemented". The marker
// in its text is how the user text for a missing native side is recognised.
class MissingPluginException : public Error {
 public:
  static constexpr const char* kMarker = "No native implementation for method";
  MissingPluginException(const QString& method, const QString& channel)
      : Error(QStringLiteral("MissingPluginException(%1 %2 on channel %3)")
                  .arg(QLatin1String(kMarker), method, channel)) {}
};

// The wait of an action ran out (the action itself goes on).
class TimeoutException : public Error {
 public:
  explicit TimeoutException(QString message) : Error(std::move(message)) {}
};

}  // namespace tarnel
