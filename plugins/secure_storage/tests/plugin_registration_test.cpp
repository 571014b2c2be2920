// The plugin as a host registers it: the engine's registrar for "SecureStoragePlugin", and the
// application on the other side of the engine calling "com.tarnel.mobile/secure_storage".
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "secure_storage_channel.h"
#include "secure_storage_plugin.h"
#include "tarnel/channels/codec.h"
#include "tarnel/engine.h"

namespace {

using namespace tarnel::channels;

// An engine with its view and the test application, which relays "call:<channel>:<bytes>" to
// the host side and answers "answer <bytes>, later".
class Host {
 public:
  Host() {
    TarnelEngineSettings settings{};
    // Value-initialised, so fields not set below reach the engine as zero or null.
    settings.struct_size = sizeof settings;
    settings.application_library = TEST_APPLICATION;
    TarnelEngine* engine = tarnel_engine_create(&settings);
    // Leaving here keeps messenger_ and controller_ null, so hasView() is false and the destructor
    // destroys nothing.
    if (engine == nullptr) return;
    messenger_ = tarnel_engine_messenger(engine);
    controller_ = tarnel_view_controller_create(400, 300, engine);
  }
  ~Host() {
    if (controller_ != nullptr) tarnel_view_controller_destroy(controller_);
  }
  bool hasView() const { return controller_ != nullptr; }
  // Needs a controller, so a test asserts hasView() before it asks for the engine.
  TarnelEngine* engine() { return tarnel_view_controller_engine(controller_); }

  // Has the application call the plugin; `then` gets the plugin's decoded answer.
  void call(const std::string& method, const EncodableValue& arguments,
            std::function<void(MethodResponse)> then) {
    // The encoded call is binary. It travels in a std::string built from iterators and is sent
    // with its size, so a zero byte inside does not cut it short.
    const Bytes encoded = encodeMethodCall(MethodCall{method, arguments});
    send("call:" + std::string(tarnel::secure_storage::kChannel) + ":" +
             std::string(encoded.begin(), encoded.end()),
         [then = std::move(then)](const std::string& answer) {
           const std::string prefix = "answer ";
           const std::string suffix = ", later";
           // A failed assertion returns from this lambda without calling `then`, so the calls
           // nested in it are not made.
           ASSERT_EQ(answer.rfind(prefix, 0), 0u) << answer;
           // Cuts the envelope out by length: "answer abc, later" has 17 characters, less 7 for
           // the prefix and 7 for the suffix, which leaves the 3 of "abc".
           const std::string body = answer.substr(prefix.size(), answer.size() - prefix.size() - suffix.size());
           then(decodeEnvelope(Bytes(body.begin(), body.end())));
         });
  }
  void close() {
    send("close", [](const std::string&) {});
  }
  int run() {
    tarnel_view_show(tarnel_view_controller_view(controller_));
    return tarnel_engine_run(engine());
  }

 private:
  void send(const std::string& text, std::function<void(const std::string&)> then) {
    // The C interface takes a plain function pointer and one void pointer, so the callback moves
    // to the heap and travels as user data. The reply handler frees it after its one call; a
    // second reply to the same message would use a deleted function.
    auto* pending = new std::function<void(const std::string&)>(std::move(then));
    ASSERT_TRUE(tarnel_messenger_send(
        messenger_, "test/app", reinterpret_cast<const uint8_t*>(text.data()), text.size(),
        [](const uint8_t* data, size_t size, void* userData) {
          // A reply without data becomes an empty string, which call() then refuses because it
          // lacks the "answer " prefix.
          auto* reply = static_cast<std::function<void(const std::string&)>*>(userData);
          (*reply)(data ? std::string(data, data + size) : std::string());
          delete reply;
        },
        pending));
  }

  TarnelMessenger* messenger_ = nullptr;
  TarnelViewController* controller_ = nullptr;
};

EncodableValue keyed(const char* key, const char* value = nullptr) {
  EncodableMap map{{EncodableValue("key"), EncodableValue(key)}};
  // Without a value the entry is left out altogether, which is the form read and delete are sent
  // in.
  if (value) map[EncodableValue("value")] = EncodableValue(value);
  return map;
}

std::string describe(const MethodResponse& response) {
  if (const auto* success = std::get_if<MethodSuccess>(&response)) {
    // Null is told apart from text first, so a missing entry gives "null" while a stored empty
    // string gives "text ".
    if (success->value.isNull()) return "null";
    if (const auto* text = success->value.as<std::string>()) return "text " + *text;
    return "other value";
  }
  if (const auto* error = std::get_if<MethodError>(&response))
    return "error " + error->code + ": " + error->message.value_or("");
  return "not implemented";
}

TEST(SecureStoragePlugin, ServesItsChannelOnceRegisteredWithTheEngine) {
  alarm(30);  // a lost answer must fail the test, not hang it
  Host host;
  ASSERT_TRUE(host.hasView());
  // Both registrations below pass this same pointer. The plugin keeps its instances by registrar,
  // so the second finds its slot filled.
  TarnelPluginRegistrar* registrar = tarnel_engine_registrar(host.engine(), "SecureStoragePlugin");
  SecureStoragePluginRegisterWithRegistrar(registrar);
  SecureStoragePluginRegisterWithRegistrar(registrar);  // a second registration changes nothing

  std::vector<std::string> answers;
  // Each call is made from the answer to the one before, which fixes the order write, read,
  // delete, read. The application is closed only from the last answer, and the references captured
  // here stay valid because run() returns before `host` and `answers` go out of scope.
  host.call("write", keyed("plugin.registration", "ünï v1"), [&](MethodResponse a) {
    answers.push_back(describe(a));
    host.call("read", keyed("plugin.registration"), [&](MethodResponse b) {
      answers.push_back(describe(b));
      host.call("delete", keyed("plugin.registration"), [&](MethodResponse c) {
        answers.push_back(describe(c));
        host.call("read", keyed("plugin.registration"), [&](MethodResponse d) {
          answers.push_back(describe(d));
          host.close();
        });
      });
    });
  });
  EXPECT_EQ(host.run(), 0);
  // Cancels the pending alarm, which would otherwise end the process during whatever runs next.
  alarm(0);

  // Guards the indexing below. The first answer is then checked by itself, so that a keyring that
  // cannot be used is reported with the hint on how to run the test.
  ASSERT_FALSE(answers.empty());
  ASSERT_EQ(answers[0], "null") << "an unlocked Secret Service (org.freedesktop.secrets) is "
                                   "needed: run under scripts/with-keyring";
  // The last "null" is the read after the delete: the channel answers a missing entry with success
  // and no value, not with an error, once the keyring is known to be unlocked.
  EXPECT_EQ(answers, (std::vector<std::string>{"null", "text ünï v1", "null", "null"}));
}

}  // namespace
