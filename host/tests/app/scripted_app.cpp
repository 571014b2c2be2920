// The test application that the harness engine loads from data\app.so. After the first frame
// it writes the window's geometry, then runs the steps of the script named by
// TARNEL_HARNESS_SCRIPT (one per line, '#' starts a comment), writes every reply, and closes
// the window:
//   call METHOD [VALUE]             method call on "com.tarnel.mobile/vpn"
//   call-on CHANNEL METHOD [VALUE]  method call on another channel
//   raw CHANNEL [HEX]               the bytes as they are
//   resize WIDTH HEIGHT             outer size of the host's window, then the view's fit
//   hook                            a message that the view's top-level hook consumes
//   fontchange                      WM_FONTCHANGE to the host's window
//   theme light|dark [SETTING]      the user's app theme, then the colourisation message, or
//                                   WM_SETTINGCHANGE naming SETTING
//   endsession yes|no               the end-session messages; "yes" ends the session (and the
//                                   script: the host is expected to close), "no" cancels it
//   dpichange L T R B               WM_DPICHANGED suggesting that rectangle, then the geometry
//   activate                        focus on the host's window, then WM_ACTIVATE to it
//   stay                            no more steps, and the window stays open until it is
//                                   closed from outside
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness_application.h"
#include "tarnel/channels/codec.h"
#include "value_text.h"

namespace {

using tarnel::channels::Bytes;
using tarnel::channels::EncodableList;
using tarnel::channels::EncodableValue;

constexpr char kVpnChannel[] = "com.tarnel.mobile/vpn";

struct Step {
  std::string text;  // as written, echoed in the transcript
  std::string kind;
  std::string channel;
  Bytes message;
  int width = 0;
  int height = 0;
  RECT rect{};
};

struct App {
  TarnelHarnessApplication* harness = nullptr;
  std::vector<Step> steps;
  std::size_t next = 0;
  bool started = false;
};

App gApp;

void log(const std::string& line) { gApp.harness->log(line.c_str()); }

HWND view() { return static_cast<HWND>(gApp.harness->view_window); }
HWND root() { return GetAncestor(view(), GA_ROOT); }

Bytes parseHex(const std::string& hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

Bytes methodCall(const std::string& method, const std::string& argument) {
  EncodableValue value;
  if (argument.find_first_not_of(' ') != std::string::npos) {
    value = tarnel::harness::parseValue(argument);
  }
  return tarnel::channels::encodeMethodCall({method, value});
}

// "WORD rest": the first word and what follows the blank after it.
std::pair<std::string, std::string> split(const std::string& text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return {text, ""};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

Step parseStep(const std::string& line) {
  Step step;
  auto [kind, rest] = split(line);
  step.kind = kind;
  step.text = rest;
  if (kind == "call") {
    auto [method, argument] = split(rest);
    step.channel = kVpnChannel;
    step.message = methodCall(method, argument);
  } else if (kind == "call-on") {
    auto [channel, call] = split(rest);
    auto [method, argument] = split(call);
    step.channel = channel;
    step.message = methodCall(method, argument);
  } else if (kind == "raw") {
    auto [channel, hex] = split(rest);
    step.channel = channel;
    step.message = parseHex(hex);
  } else if (kind == "resize") {
    std::istringstream numbers(rest);
    numbers >> step.width >> step.height;
  } else if (kind == "dpichange") {
    std::istringstream numbers(rest);
    numbers >> step.rect.left >> step.rect.top >> step.rect.right >> step.rect.bottom;
  } else if (kind == "theme" || kind == "endsession") {
    step.text = rest;
  } else if (kind != "hook" && kind != "fontchange" && kind != "activate" && kind != "stay") {
    throw std::runtime_error("unknown step: " + line);
  }
  return step;
}

std::vector<Step> readScript() {
  std::vector<Step> steps;
  const char* path = std::getenv("TARNEL_HARNESS_SCRIPT");
  if (!path) return steps;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error(std::string("cannot read the script ") + path);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    steps.push_back(parseStep(line));
  }
  return steps;
}

std::string describeReply(const std::uint8_t* data, std::size_t size) {
  try {
    const auto response = tarnel::channels::decodeEnvelope(data, size);
    if (const auto* success = std::get_if<tarnel::channels::MethodSuccess>(&response)) {
      return "success " + tarnel::harness::printValue(success->value);
    }
    if (const auto* error = std::get_if<tarnel::channels::MethodError>(&response)) {
      return "error " + tarnel::harness::printValue(error->code) + " " +
             (error->message ? tarnel::harness::printValue(*error->message) : "null") + " " +
             tarnel::harness::printValue(error->details);
    }
    return "not implemented";
  } catch (const tarnel::channels::DecodeError&) {
    return "undecodable reply";
  }
}

std::string viewFit() {
  RECT client{};
  GetClientRect(root(), &client);
  RECT viewArea{};
  GetWindowRect(view(), &viewArea);
  MapWindowPoints(nullptr, root(), reinterpret_cast<POINT*>(&viewArea), 2);
  return EqualRect(&client, &viewArea) ? "fills the client area" : "does not fill the client area";
}

void logGeometry() {
  RECT outer{};
  GetWindowRect(root(), &outer);
  log("app: window at " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " size " +
      std::to_string(outer.right - outer.left) + "x" + std::to_string(outer.bottom - outer.top));
}

void logFocus() {
  log(std::string("app: keyboard focus ") + (GetFocus() == view() ? "on the view" : "elsewhere"));
}

void runSteps();

void onReply(const std::uint8_t* data, std::size_t size, void*) {
  const Step& step = gApp.steps[gApp.next - 1];
  log(step.text + " -> " + describeReply(data, size));
  runSteps();
}

// Runs steps up to the next one that waits for a reply; closes the window after the last.
void runSteps() {
  while (gApp.next < gApp.steps.size()) {
    const Step& step = gApp.steps[gApp.next++];
    if (!step.channel.empty()) {
      gApp.harness->send(gApp.harness->engine, step.channel.c_str(), step.message.data(),
                         step.message.size(), onReply, nullptr);
      return;
    }
    if (step.kind == "stay") {
      log("app: staying open");
      return;
    }
    if (step.kind == "resize") {
      SetWindowPos(root(), nullptr, 0, 0, step.width, step.height, SWP_NOMOVE | SWP_NOZORDER);
      log("app: after resize the view " + viewFit());
    } else if (step.kind == "hook") {
      const UINT message = RegisterWindowMessageW(TARNEL_HARNESS_HOOK_MESSAGE);
      log("app: hook message answered " + std::to_string(SendMessageW(root(), message, 0, 0)));
    } else if (step.kind == "fontchange") {
      SendMessageW(root(), WM_FONTCHANGE, 0, 0);
    } else if (step.kind == "dpichange") {
      RECT suggested = step.rect;
      SendMessageW(root(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
      logGeometry();
    } else if (step.kind == "activate") {
      SetFocus(root());
      SendMessageW(root(), WM_ACTIVATE, WA_ACTIVE, 0);
      logFocus();
    } else if (step.kind == "theme") {
      auto [mode, setting] = split(step.text);
      const DWORD light = mode == "light" ? 1 : 0;
      RegSetKeyValueW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                      L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light));
      if (setting.empty()) {
        log("app: app theme " + mode + ", colourisation changed");
        SendMessageW(root(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
      } else {
        log("app: app theme " + mode + ", setting " + setting + " changed");
        const std::wstring name(setting.begin(), setting.end());
        SendMessageW(root(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(name.c_str()));
      }
    } else if (step.kind == "endsession") {
      const bool ends = step.text == "yes";
      const LRESULT agreed = SendMessageW(root(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
      log(std::string("app: end of session ") + (agreed ? "agreed" : "refused"));
      if (ends) {
        // As the system does it: from outside this call, so the host may tear the view down.
        log("app: the session ends");
        PostMessageW(root(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        return;
      }
      SendMessageW(root(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
      log("app: the session goes on");
    }
  }
  log("app: closing the window");
  PostMessageW(root(), WM_CLOSE, 0, 0);
}

void onFrame(void*, int) {
  if (gApp.started) return;
  gApp.started = true;
  logGeometry();
  RECT client{};
  GetClientRect(root(), &client);
  log("app: client area " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
  log("app: the view " + viewFit());
  logFocus();
  runSteps();
}

}  // namespace

extern "C" __declspec(dllexport) bool tarnel_application_main(TarnelHarnessApplication* harness) {
  gApp.harness = harness;
  EncodableList arguments;
  for (int i = 0; i < harness->argument_count; ++i) arguments.emplace_back(std::string(harness->arguments[i]));
  log("app: arguments " + tarnel::harness::printValue(EncodableValue(arguments)));
  try {
    gApp.steps = readScript();
  } catch (const std::exception& error) {
    log(std::string("app: ") + error.what());
  }
  harness->on_frame = onFrame;
  harness->on_frame_data = nullptr;
  return true;
}
