// Stands in for the secure-storage plugin library, which needs a toolkit that cannot be
// cross-built here: its registration answers every message on a channel of its own, so that
// the tests see that the host registered it with a working registrar.
#include "secure_storage_plugin.h"

#include "tarnel/channels/codec.h"

namespace {

constexpr char kChannel[] = "tarnel.harness/secure_storage";

void answer(TarnelMessenger* messenger, const TarnelMessage* message, void*) {
  const tarnel::channels::Bytes reply = tarnel::channels::encodeSuccessEnvelope("registered");
  tarnel_messenger_send_response(messenger, message->response_handle, reply.data(), reply.size());
}

}  // namespace

extern "C" __declspec(dllexport) void SecureStoragePluginRegisterWithRegistrar(
    TarnelPluginRegistrar* registrar) {
  tarnel_messenger_set_callback(tarnel_registrar_messenger(registrar), kChannel, answer, nullptr);
}
