// `tarnel` on Linux: starts the engine with data/app.so, shows its view as the main window,
// answers the application's VPN channel and runs until the window is closed.
//
// Launch option for measurements: with TARNEL_FIRST_FRAME_MARKER set, the line
// "tarnel: first frame" goes to the standard error stream once the first frame is drawn.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host_plugins.h"
#include "tarnel/channels/codec.h"
#include "tarnel/channels/method_channel.h"
#include "tarnel/engine.h"
#include "tarnel/host/engine_messenger.h"
#include "tarnel/host/pending_link.h"
#include "tarnel/host/vpn_channel.h"
#include "url_opener.h"

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 760;

void reportFirstFrame(void*) {
  std::fputs("tarnel: first frame\n", stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarnel;

  // Channel texts must be UTF-8: an argument that is not becomes an empty text in its place,
  // so it can neither be the link nor keep a later argument from being it.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(channels::isValidUtf8(argv[i]) ? argv[i] : "");
  host::VpnChannelState vpnState;
  vpnState.pendingLink = host::PickPendingLink(arguments);
  vpnState.openUrl = host::linux_host::OpenWithDesktop;

  std::vector<const char*> entryArguments;
  for (const std::string& argument : arguments) entryArguments.push_back(argument.c_str());
  TarnelEngineSettings settings{};
  settings.struct_size = sizeof settings;
  settings.asset_directory = "data/assets";
  settings.icu_data_file = "data/icudtl.dat";
  settings.application_library = "data/app.so";  // beside this program
  settings.entry_point = "";
  settings.entry_argument_count = static_cast<int>(entryArguments.size());
  settings.entry_arguments = entryArguments.data();

  TarnelEngine* engine = tarnel_engine_create(&settings);
  // Before the view and the application are made: the plugins' own start-up work (opening the
  // keyring) then runs meanwhile.
  if (engine != nullptr) host::linux_host::RegisterHostPlugins(engine);
  TarnelViewController* controller =
      engine != nullptr ? tarnel_view_controller_create(kWidth, kHeight, engine) : nullptr;
  if (controller == nullptr) {
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
  }

  // The application's first calls wait in the engine's queue until the loop runs, so the
  // handler installed now answers them.
  auto messenger = std::make_unique<host::EngineMessenger>(tarnel_engine_messenger(engine));
  auto vpnChannel = std::make_unique<channels::MethodChannel>(*messenger, host::kVpnChannelName);
  vpnChannel->setMethodCallHandler(
      [&vpnState](const channels::MethodCall& call,
                  std::unique_ptr<channels::MethodResult> result) {
        host::HandleVpnChannelCall(call, std::move(result), vpnState);
      });

  if (std::getenv("TARNEL_FIRST_FRAME_MARKER") != nullptr)
    tarnel_engine_set_next_frame_callback(engine, reportFirstFrame, nullptr);
  TarnelView* view = tarnel_view_controller_view(controller);
  tarnel_view_set_title(view, "Tarnel");
  tarnel_view_show(view);  // transparent until the first frame is drawn
  tarnel_engine_run(engine);

  vpnChannel.reset();
  messenger.reset();
  tarnel_view_controller_destroy(controller);
  return 0;
}
