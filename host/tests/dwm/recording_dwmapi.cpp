// A dwmapi.dll that records the title-bar mode the host asks for, loaded in place of the
// system's (WINEDLLOVERRIDES dwmapi=n) by the test of the title-bar theme. Wine's own
// DwmSetWindowAttribute accepts the call but shows nothing.
#include <windows.h>

#include <cstdio>

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD kUseImmersiveDarkMode = 20;
}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD attribute,
                                                                       LPCVOID value, DWORD size) {
  if (attribute == kUseImmersiveDarkMode && size == sizeof(BOOL)) {
    std::printf("dwm: dark title bar %d\n", *static_cast<const BOOL*>(value));
  } else {
    std::printf("dwm: attribute %lu of %lu bytes\n", attribute, size);
  }
  std::fflush(stdout);
  return S_OK;
}
