/*
 * Turns a callback-based method channel into calls that can be awaited, and reads decoded values.
 * invoke() sends the call and waits on a PendingReply, which the reply callback fills before it
 * resumes the coroutine. A success becomes the returned value, an error answer a
 * PlatformException, and what remains a MissingPluginException. The code after the await runs
 * inside the reply callback if the coroutine had suspended.
 */
#include "core/native_channel.h"

#include <QLocale>
#include <QStringList>
#include <coroutine>
#include <optional>
#include <utility>

#include "core/errors.h"

namespace tarnel {

namespace {

// Shared between the waiting coroutine and the reply callback, which may run before or after
// the coroutine suspends.
struct PendingReply {
  std::optional<channels::MethodResponse> response;
  // Null until the coroutine suspends, and again once the callback has taken it.
  std::coroutine_handle<> waiter;
};

// Holds a plain pointer: the awaiting coroutine owns the state. (GCC 12 may destroy an awaiter
// temporary twice, which an owning member would not survive.)
struct ReplyAwaiter {
  PendingReply* pending;
  // A reply that came during invokeMethod() is used at once, without suspending.
  bool await_ready() const noexcept { return pending->response.has_value(); }
  void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
  channels::MethodResponse await_resume() { return std::move(*pending->response); }
};

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

NativeChannel::NativeChannel(channels::BinaryMessenger& messenger, std::string name)
    : channel_(messenger, std::move(name)) {}

QCoro::Task<channels::EncodableValue> NativeChannel::invoke(QString method,
                                                            channels::EncodableValue arguments) {
  // Copied before the await, so that nothing after it needs the channel object.
  const QString channelName = fromUtf8(channel_.name());
  // The callback holds a share as well, so a late reply still finds its state if the coroutine is
  // gone.
  auto pending = std::make_shared<PendingReply>();
  channel_.invokeMethod(method.toStdString(), arguments,
                        [pending](channels::MethodResponse response) {
                          pending->response = std::move(response);
                          // The handle is taken out before resuming, so it cannot be resumed
                          // twice. If it is null, the coroutine has not suspended and
                          // await_ready() will see the response.
                          if (auto waiter = std::exchange(pending->waiter, {})) waiter.resume();
                        });
  channels::MethodResponse response = co_await ReplyAwaiter{pending.get()};

  if (auto* success = std::get_if<channels::MethodSuccess>(&response))
    co_return std::move(success->value);
  if (auto* error = std::get_if<channels::MethodError>(&response)) {
    // An absent message and an empty one both give empty text; the last argument keeps them apart.
    throw PlatformException(fromUtf8(error->code),
                            error->message ? fromUtf8(*error->message) : QString(),
                            error->details, error->message.has_value());
  }
  throw MissingPluginException(method, channelName);
}

void NativeChannel::setMethodCallHandler(channels::MethodChannel::Handler handler) {
  channel_.setMethodCallHandler(std::move(handler));
}

// Nested values are written recursively: a list of 1 and true gives "[1, true]", a map from a to
// 1.5 gives "{a: 1.5}". Null gives empty text.
QString textForm(const channels::EncodableValue& value) {
  return std::visit(
      [](const auto& v) -> QString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? QStringLiteral("true") : QStringLiteral("false");
        } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
          return QString::number(v);
        } else if constexpr (std::is_same_v<T, double>) {
          // The fewest digits that read back as the same number: 0.1 stays "0.1".
          return QString::number(v, 'g', QLocale::FloatingPointShortest);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return fromUtf8(v);
        } else if constexpr (std::is_same_v<T, channels::EncodableList>) {
          QStringList items;
          for (const auto& item : v) items << textForm(item);
          return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
        } else {
          QStringList entries;
          for (const auto& [key, item] : v) entries << textForm(key) + QStringLiteral(": ") + textForm(item);
          return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
      },
      static_cast<const channels::EncodableVariant&>(value));
}

// Returns null for a value that is not a map or for a missing key, but a key holding a null value
// gives a pointer to that value. The pointer leads into `map` and is valid only as long as that
// entry.
const channels::EncodableValue* mapEntry(const channels::EncodableValue& map, const char* key) {
  const auto* entries = map.as<channels::EncodableMap>();
  if (!entries) return nullptr;
  const auto it = entries->find(channels::EncodableValue(std::string(key)));
  return it == entries->end() ? nullptr : &it->second;
}

}  // namespace tarnel
