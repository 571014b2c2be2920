// Process entry of Tarnel.exe: one main window hosting the UI engine, and the message loop.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "debug_console.h"
#include "engine_launch_settings.h"
#include "engine_window.h"
#include "tarnel/host/pending_link.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace tarnel::host;

  // Started from a console: write to it. Under a debugger without one: open our own.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) OpenDebugConsole();

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineLaunchSettings settings = EngineLaunchSettings::ForDataDirectory(L"data");
  std::vector<std::string> arguments = CommandLineArgumentsUtf8();
  std::string link = PickPendingLink(arguments);
  settings.entryArguments = std::move(arguments);

  EngineWindow window(std::move(settings), std::move(link));
  if (!window.OpenWindow(L"Tarnel", {10, 10}, {1100, 760})) return 1;
  window.SetQuitWhenClosed(true);

  MSG message;
  // GetMessageW gives -1 on failure: stop then too rather than spin.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  return 0;
}
