// The application's side of a named method channel, as coroutines: invoke() waits for the
// native side's answer and turns error answers into PlatformException and missing handlers
// (or "not implemented") into MissingPluginException.
#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <string>

#include "tarnel/channels/binary_messenger.h"
#include "tarnel/channels/method_channel.h"

namespace tarnel {

class NativeChannel {
 public:
  NativeChannel(channels::BinaryMessenger& messenger, std::string name);

  const std::string& name() const { return channel_.name(); }

  // Throws PlatformException or MissingPluginException (errors.h).
  QCoro::Task<channels::EncodableValue> invoke(QString method,
                                               channels::EncodableValue arguments = {});

  // Calls from the native side; an empty handler removes it.
  void setMethodCallHandler(channels::MethodChannel::Handler handler);

 private:
  channels::MethodChannel channel_;
};

// The text form of a channel value: a text as it is, null as the empty text, numbers in
// decimal, truth values as "true"/"false", lists as "[a, b]" and maps as "{k: v, ...}".
QString textForm(const channels::EncodableValue& value);

// The value of `key` in a map value (text key), or nullptr when absent or not a map.
const channels::EncodableValue* mapEntry(const channels::EncodableValue& map, const char* key);

}  // namespace tarnel
