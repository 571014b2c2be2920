/*
 * Carries method calls and their answers over a messenger as encoded bytes. An outgoing call is
 * encoded and sent, and its reply is decoded into a MethodResponse for the caller. An incoming
 * message is decoded and handed to the handler with a MethodResult, which owns the reply callback
 * and uses it at most once.
 */
#include "tarnel/channels/method_channel.h"

#include <utility>

namespace tarnel::channels {

MethodResult::MethodResult(BinaryMessenger::Reply reply) : reply_(std::move(reply)) {}

// Does nothing if an answer was given, because answer() returns early once reply_ is empty.
MethodResult::~MethodResult() { notImplemented(); }

// Encoding runs before answer() takes the reply, so if it throws, the call is still open and can
// be answered otherwise.
void MethodResult::success(const EncodableValue& value) { answer(encodeSuccessEnvelope(value)); }

void MethodResult::error(const std::string& code, const std::optional<std::string>& message,
                         const EncodableValue& details) {
  answer(encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented() { answer(Bytes()); }

void MethodResult::answer(Bytes envelope) {
  if (!reply_) return;
  // Taken out first, so that a reply that calls back into this result finds it answered.
  BinaryMessenger::Reply reply = std::exchange(reply_, nullptr);
  reply(std::move(envelope));
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(Handler handler) {
  if (!handler) {
    messenger_.setHandler(name_, nullptr);
    return;
  }
  // The messenger may outlive this object, so the closure holds only the handler.
  messenger_.setHandler(name_, [handler = std::move(handler)](Bytes message,
                                                              BinaryMessenger::Reply reply) {
    // Created before decoding, so that the early return below has a result to drop.
    auto result = std::make_unique<MethodResult>(std::move(reply));
    MethodCall call;
    try {
      call = decodeMethodCall(message.data(), message.size());
    } catch (const DecodeError&) {
      return;  // the dropped result answers "not implemented"
    }
    // Ownership passes to the handler, which may keep the result and answer later.
    handler(call, std::move(result));
  });
}

void MethodChannel::invokeMethod(const std::string& method, const EncodableValue& arguments,
                                 ResponseHandler onResponse) {
  BinaryMessenger::Reply reply;
  if (onResponse) {
    reply = [onResponse = std::move(onResponse)](std::optional<Bytes> bytes) {
      if (!bytes) {
        onResponse(MethodNotImplemented{});
        return;
      }
      MethodResponse response;
      try {
        // An empty reply decodes to MethodNotImplemented, the same outcome as no reply at all.
        response = decodeEnvelope(bytes->data(), bytes->size());
      } catch (const DecodeError& e) {
        response = MethodError{"decode_error", std::string(e.what()), EncodableValue()};
      }
      // Outside the try block, so a DecodeError thrown by onResponse itself is not taken for a bad
      // reply and does not call it twice.
      onResponse(std::move(response));
    };
  }
  messenger_.send(name_, encodeMethodCall(MethodCall{method, arguments}), std::move(reply));
}

}  // namespace tarnel::channels
