// The title bar follows the user's light or dark app theme.
#pragma once

#include <windows.h>

#include <optional>

namespace tarnel::host {

// The user's app theme from the registry: true for dark, false for light, nothing when the
// value is missing or not a DWORD.
std::optional<bool> SystemUsesDarkAppTheme();

// Switches the window's title bar to dark mode when the app theme is dark, to light mode when
// it is light; leaves it alone when the setting cannot be read.
void ApplyTitleBarTheme(HWND window);

}  // namespace tarnel::host
