#include "title_bar_theme.h"

#include <dwmapi.h>

namespace tarnel::host {

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;
}  // namespace

std::optional<bool> SystemUsesDarkAppTheme() {
  DWORD light = 0;
  DWORD size = sizeof(light);
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  // A failed read may still have written into the buffer: only success counts.
  if (status != ERROR_SUCCESS) return std::nullopt;
  return light == 0;
}

void ApplyTitleBarTheme(HWND window) {
  const std::optional<bool> dark = SystemUsesDarkAppTheme();
  if (!dark) return;
  const BOOL value = *dark ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &value, sizeof(value));
}

}  // namespace tarnel::host
