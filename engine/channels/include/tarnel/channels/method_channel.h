// A named channel of method calls over a BinaryMessenger, usable from either side.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tarnel/channels/binary_messenger.h"
#include "tarnel/channels/codec.h"

namespace tarnel::channels {

// The one-shot answer to a call. The first answer counts; a result dropped without an answer
// answers "not implemented", so a call is never left hanging.
class MethodResult {
 public:
  explicit MethodResult(BinaryMessenger::Reply reply);
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;
  ~MethodResult();

  void success(const EncodableValue& value = EncodableValue());
  void error(const std::string& code, const std::optional<std::string>& message = std::nullopt,
             const EncodableValue& details = EncodableValue());
  void notImplemented();
  bool answered() const { return !reply_; }

 private:
  void answer(Bytes envelope);

  BinaryMessenger::Reply reply_;
};

class MethodChannel {
 public:
  using Handler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
  using ResponseHandler = std::function<void(MethodResponse response)>;

  MethodChannel(BinaryMessenger& messenger, std::string name);

  const std::string& name() const { return name_; }

  // Replaces the channel's handler; an empty handler removes it. A message that is not a
  // method call is answered "not implemented" without reaching the handler. The handler stays
  // registered with the messenger after this object is gone, until it is replaced or removed.
  void setMethodCallHandler(Handler handler);

  // A reply that is absent or cannot be decoded arrives as MethodNotImplemented or as a
  // MethodError with code "decode_error" respectively. onResponse may be empty.
  void invokeMethod(const std::string& method, const EncodableValue& arguments,
                    ResponseHandler onResponse);

 private:
  BinaryMessenger& messenger_;
  std::string name_;
};

}  // namespace tarnel::channels
