#include "shell_url_opener.h"

#include <windows.h>
#include <shellapi.h>

namespace tarnel::host {

bool OpenUrlWithShell(const std::string& url) {
  const int inputLength = static_cast<int>(url.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.data(), inputLength, nullptr, 0);
  if (length == 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.data(), inputLength, wide.data(),
                          length) == 0) {
    return false;
  }
  HINSTANCE result =
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // The shell's result is a status code dressed as a handle; above 32 means success.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace tarnel::host
