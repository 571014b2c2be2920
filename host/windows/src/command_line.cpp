/*
 * Splits the process's command line with the shell's parser and converts each argument after the
 * program path, argv[0], to UTF-8.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace tarnel::host {

namespace {
constexpr std::size_t kMaxConvertedUnits = 32767;
}  // namespace

std::vector<std::string> CommandLineArgumentsUtf8() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(ToUtf8(argv[i]));
  LocalFree(argv);
  return arguments;
}

std::string ToUtf8(const wchar_t* text) {
  if (!text) return {};
  const int length = static_cast<int>(wcsnlen(text, kMaxConvertedUnits));
  // The first call only measures. The length is given explicitly, so no terminator is counted: the
  // single unit U+20AC gives a size of 3, and the second call fills those 3 bytes.
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
  if (size == 0) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), size, nullptr,
                          nullptr) == 0) {
    return {};
  }
  return utf8;
}

}  // namespace tarnel::host
