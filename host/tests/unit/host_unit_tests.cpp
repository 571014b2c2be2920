// Unit tests of the Windows host that need Windows itself (run under Wine): UTF-16 to UTF-8
// conversion of command-line texts, the reading of the app theme, the window's life cycle,
// and the resources that Tarnel.exe beside this program carries.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command_line.h"
#include "title_bar_theme.h"
#include "win32_window.h"

namespace {

// Failed checks are counted rather than ending the run, so one run reports them all; main() turns
// the count into the exit code.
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
  // Exactly at the limit, to catch a conversion that stops one unit early.
  const std::wstring exact(32767, L'b');
  check(ToUtf8(exact.c_str()) == std::string(32767, 'b'), "32767 letters are kept whole");
  check(ToUtf8(nullptr).empty(), "null gives the empty text");
  check(ToUtf8(L"").empty(), "the empty text stays empty");
  check(ToUtf8(L"tarnel://x") == "tarnel://x", "ASCII is unchanged");
  // The literals are split because a hex escape takes in every hex digit after it: the "a" of
  // "and" would become part of \xb1. The "cd" below is split off for the same reason.
  check(ToUtf8(L"\u00f1and\u00fa \u65e5\u672c \U0001F600") == "\xc3\xb1" "and\xc3\xba \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
        "non-ASCII letters and a surrogate pair become UTF-8");
  check(ToUtf8(L"ab\xd800" L"cd").empty(), "an unpaired surrogate gives the empty text");
  // A surrogate pair cut at the limit leaves an unpaired half: nothing rather than a mangled text.
  std::wstring cut(32766, L'c');
  // The pair takes two units, making 32768; the limit keeps only its first half.
  cut += L"\U0001F600";
  check(ToUtf8(cut.c_str()).empty(), "a pair split by the limit gives the empty text");
}

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void setTheme(DWORD type, const void* data, DWORD size) {
  // Creates the key if it is missing, so the test also works where no theme was ever set.
  RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", type, data, size);
}

// Works on the current user's real registry value. Each step overwrites the one before, and the
// last deletes the value to test the missing case, so it is gone when the test ends.
void testAppTheme() {
  using tarnel::host::SystemUsesDarkAppTheme;
  const DWORD dark = 0;
  const DWORD light = 1;
  setTheme(REG_DWORD, &dark, sizeof(dark));
  check(SystemUsesDarkAppTheme() == std::optional<bool>(true), "AppsUseLightTheme 0 reads as dark");
  setTheme(REG_DWORD, &light, sizeof(light));
  check(SystemUsesDarkAppTheme() == std::optional<bool>(false), "AppsUseLightTheme 1 reads as light");
  const wchar_t text[] = L"0";
  // The size counts the terminating null, as REG_SZ data should.
  setTheme(REG_SZ, text, sizeof(text));
  check(!SystemUsesDarkAppTheme().has_value(), "a text value is not read");
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
  check(!SystemUsesDarkAppTheme().has_value(), "a missing value is not read");
}

// A window whose creation hook succeeds or fails as told and that counts its release hook.
class ProbeWindow : public tarnel::host::Win32Window {
 public:
  explicit ProbeWindow(bool created) : created_(created) {}
  // Public so that the test can compare the count before and after a step.
  int releases = 0;

 protected:
  bool OnWindowCreated() override { return created_; }
  void OnWindowDestroyed() override { ++releases; }

 private:
  bool created_;
};

// Asks Windows itself, so the result does not depend on what Win32Window believes about its class.
bool classRegistered(const std::wstring& name) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &info) != 0;
}

// The nested scopes matter: the checks after each closing brace look at what a window object's
// destructor left behind.
void testWindowLifeCycle() {
  using tarnel::host::Win32Window;
  std::wstring className;
  {
    ProbeWindow window(true);
    check(Win32Window::liveWindowCount() == 1, "a window object counts while it exists");
    check(window.OpenWindow(L"Probe", {10, 10}, {300, 200}), "OpenWindow gives the hook's success");
    // Kept so that the old window can be checked after OpenWindow has replaced it.
    HWND first = window.windowHandle();
    check(IsWindow(first) && !IsWindowVisible(first), "the window is created hidden");
    wchar_t name[128] = {};
    GetClassNameW(first, name, 128);
    // Read from the live window, so the test need not know the class name, and kept outside the
    // scope for the last check.
    className = name;

    // The && operands run in order: the window is reopened first, and only then are the old and
    // new handles compared.
    check(window.OpenWindow(L"Probe", {10, 10}, {300, 200}) && !IsWindow(first) &&
              IsWindow(window.windowHandle()) && window.releases >= 1,
          "opening again releases and replaces the first window");

    // Declared outside the scope because the handle is checked once its object is gone.
    HWND hidden = nullptr;
    {
      ProbeWindow failing(false);
      check(!failing.OpenWindow(L"Probe", {10, 10}, {300, 200}), "OpenWindow gives the hook's failure");
      hidden = failing.windowHandle();
      check(IsWindow(hidden), "a window whose set-up failed stays until its object goes");
    }
    check(!IsWindow(hidden) && classRegistered(className),
          "its object destroys it; the class stays for the other window");

    window.SetQuitWhenClosed(true);
    // Earlier steps have already released, so only the increase counts.
    const int releasesBefore = window.releases;
    DestroyWindow(window.windowHandle());
    MSG message;
    // The filter picks out WM_QUIT alone and PM_REMOVE takes it off the queue, so no quit message
    // is left for later code.
    check(window.windowHandle() == nullptr && window.releases > releasesBefore &&
              PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE),
          "a destroyed window clears its handle, releases and posts the quit message");
  }
  // The name must not be empty: an empty one is never registered, and the check would pass without
  // testing anything.
  check(Win32Window::liveWindowCount() == 0 && !className.empty() && !classRegistered(className),
        "the class is unregistered with the last window object");
}

// Keeps the last separator: C:\t\tests.exe and Tarnel.exe give C:\t\Tarnel.exe. With no separator,
// npos + 1 wraps to 0 and the bare name is returned.
std::wstring besideThisProgram(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring directory(path, length);
  return directory.substr(0, directory.find_last_of(L"\\/") + 1) + name;
}

std::wstring versionText(const std::vector<BYTE>& info, const wchar_t* name) {
  // The block name is the language 0409 followed by code page 04e4, which is 1252 in hex: the same
  // pair that testVersionResource checks in the translation table.
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return L"";
  return static_cast<const wchar_t*>(value);
}

void testVersionResource(const std::wstring& program) {
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
  std::vector<BYTE> info(size);
  check(size && GetFileVersionInfoW(program.c_str(), 0, size, info.data()), "Tarnel.exe has a version");
  // Points into info, as translation does below, so info must stay alive and unchanged while they
  // are used.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // Each DWORD holds two 16-bit parts: 0x00010000 is 1.0 and 12 is 0.12, together 1.0.0.12.
  check(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
            fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 12 &&
            fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 12 &&
            fixed->dwFileType == VFT_APP,
        "version 1.0.0.12 of an application");
  WORD* translation = nullptr;
  // The length is in bytes: one language and code page pair takes two WORDs, hence at least 4.
  check(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                       reinterpret_cast<void**>(&translation), &length) &&
            length >= 4 && translation[0] == 0x0409 && translation[1] == 1252,
        "US English, code page 1252");
  check(versionText(info, L"FileVersion") == L"1.0.0+12" &&
            versionText(info, L"ProductVersion") == L"1.0.0+12",
        "version texts 1.0.0+12");
  check(versionText(info, L"FileDescription") == L"Tarnel" &&
            versionText(info, L"InternalName") == L"Tarnel" &&
            versionText(info, L"ProductName") == L"Tarnel" &&
            versionText(info, L"OriginalFilename") == L"Tarnel.exe",
        "names Tarnel and Tarnel.exe");
}

#pragma pack(push, 2)
// Two-byte packing makes an entry 14 bytes, as stored in the resource; default alignment would pad
// it to 16 and shift every entry after the first.
struct IconGroupEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD size;
  WORD id;
};
struct IconGroup {
  WORD reserved;
  WORD type;
  WORD count;
  // Declared with one element, but count entries follow in the resource memory, so the loop runs
  // to count.
  IconGroupEntry entries[1];
};
#pragma pack(pop)

// Returns memory that belongs to the module and is valid until FreeLibrary. size is set only when
// the resource is found.
const void* resource(HMODULE module, LPCWSTR name, LPCWSTR type, DWORD& size) {
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return nullptr;
  size = SizeofResource(module, found);
  return LockResource(LoadResource(module, found));
}

void testIconAndManifest(const std::wstring& program) {
  // Maps the program for its resources only; none of its code runs.
  HMODULE module =
      LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  check(module != nullptr, "Tarnel.exe loads as a resource file");
  if (!module) return;

  DWORD size = 0;
  const auto* group = static_cast<const IconGroup*>(resource(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON, size));
  std::set<int> sizes;
  bool allTrueColour = group != nullptr;
  for (WORD i = 0; group && i < group->count; ++i) {
    const IconGroupEntry& entry = group->entries[i];
    // A byte cannot hold 256, so icon resources store that width as 0.
    sizes.insert(entry.width == 0 ? 256 : entry.width);
    allTrueColour = allTrueColour && entry.bitCount == 32;
  }
  // Seven entries and seven different widths together mean that no size appears twice.
  check(group && group->count == 7 && sizes == std::set<int>{16, 24, 32, 48, 64, 128, 256} && allTrueColour,
        "icon group 101 holds 16 to 256 pixels, 32-bit");

  const auto* manifest = static_cast<const char*>(
      resource(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24), size));
  // The resource has no terminating null, so its size sets the length.
  const std::string text = manifest ? std::string(manifest, size) : std::string();
  check(text.find("level=\"asInvoker\" uiAccess=\"false\"") != std::string::npos, "manifest: asInvoker");
  check(text.find(">PerMonitorV2<") != std::string::npos, "manifest: PerMonitorV2");
  check(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos, "manifest: Windows 10");
  FreeLibrary(module);
}

}  // namespace

// Needs Tarnel.exe in the same directory for the last two tests. The exit code is 0 only when
// every check passed.
int main() {
  testToUtf8();
  testAppTheme();
  testWindowLifeCycle();
  const std::wstring program = besideThisProgram(L"Tarnel.exe");
  testVersionResource(program);
  testIconAndManifest(program);
  std::printf("%d failed\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}
