// Unit tests of the Windows host's functions that need Windows itself (run under Wine):
// UTF-16 to UTF-8 conversion of command-line texts and the reading of the app theme.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "command_line.h"
#include "title_bar_theme.h"

namespace {

int gFailures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++gFailures;
}

void testToUtf8() {
  using tarnel::host::ToUtf8;
  // Longer than any command line Windows starts: only the first 32767 units are converted.
  const std::wstring letters(40000, L'a');
  check(ToUtf8(letters.c_str()) == std::string(32767, 'a'), "40000 letters give their first 32767");
  const std::wstring exact(32767, L'b');
  check(ToUtf8(exact.c_str()) == std::string(32767, 'b'), "32767 letters are kept whole");
  check(ToUtf8(nullptr).empty(), "null gives the empty text");
  check(ToUtf8(L"").empty(), "the empty text stays empty");
  check(ToUtf8(L"tarnel://x") == "tarnel://x", "ASCII is unchanged");
  check(ToUtf8(L"\u00f1and\u00fa \u65e5\u672c \U0001F600") == "\xc3\xb1" "and\xc3\xba \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
        "non-ASCII letters and a surrogate pair become UTF-8");
  check(ToUtf8(L"ab\xd800" L"cd").empty(), "an unpaired surrogate gives the empty text");
  // A surrogate pair cut at the limit leaves an unpaired half: nothing rather than a mangled text.
  std::wstring cut(32766, L'c');
  cut += L"\U0001F600";
  check(ToUtf8(cut.c_str()).empty(), "a pair split by the limit gives the empty text");
}

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void setTheme(DWORD type, const void* data, DWORD size) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", type, data, size);
}

void testAppTheme() {
  using tarnel::host::SystemUsesDarkAppTheme;
  const DWORD dark = 0;
  const DWORD light = 1;
  setTheme(REG_DWORD, &dark, sizeof(dark));
  check(SystemUsesDarkAppTheme() == std::optional<bool>(true), "AppsUseLightTheme 0 reads as dark");
  setTheme(REG_DWORD, &light, sizeof(light));
  check(SystemUsesDarkAppTheme() == std::optional<bool>(false), "AppsUseLightTheme 1 reads as light");
  const wchar_t text[] = L"0";
  setTheme(REG_SZ, text, sizeof(text));
  check(!SystemUsesDarkAppTheme().has_value(), "a text value is not read");
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
  check(!SystemUsesDarkAppTheme().has_value(), "a missing value is not read");
}

}  // namespace

int main() {
  testToUtf8();
  testAppTheme();
  std::printf("%d failed\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}
