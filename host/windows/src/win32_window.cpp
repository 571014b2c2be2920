/*
 * Creates the native window and routes its messages to the object that owns it. OpenWindow passes
 * the object to CreateWindowExW, WindowProcedure stores it with the window on WM_NCCREATE, and
 * later messages go to that object's HandleMessage. Subclasses build their content in
 * OnWindowCreated and release it in OnWindowDestroyed, which Teardown calls before the native
 * window is gone. The objects share one window class, registered at the first opening and removed
 * with the last object.
 */
#include "win32_window.h"

#include <cwchar>

#include "resource_ids.h"
#include "tarnel/engine.h"
#include "title_bar_theme.h"

namespace tarnel::host {

namespace {

constexpr wchar_t kWindowClassName[] = L"TarnelMainWindow";
constexpr double kBaseDpi = 96.0;

// Counts objects, open or not, so closing a window keeps the class for a later OpenWindow.
int gLiveWindowCount = 0;

// Whether the window class is registered; created on first use, kept for the process.
struct WindowClassRecord {
  bool classRegistered = false;
};

WindowClassRecord& windowClass() {
  static WindowClassRecord record;
  return record;
}

void registerWindowClass(WNDPROC procedure) {
  WNDCLASSW windowClassInfo{};
  windowClassInfo.style = CS_HREDRAW | CS_VREDRAW;
  windowClassInfo.lpfnWndProc = procedure;
  windowClassInfo.cbClsExtra = 0;
  windowClassInfo.cbWndExtra = 0;
  windowClassInfo.hInstance = GetModuleHandleW(nullptr);
  windowClassInfo.hIcon = LoadIconW(windowClassInfo.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
  windowClassInfo.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClassInfo.hbrBackground = nullptr;
  windowClassInfo.lpszMenuName = nullptr;
  windowClassInfo.lpszClassName = kWindowClassName;
  RegisterClassW(&windowClassInfo);
}

// The fraction is dropped: at 120 DPI the scale is 120 / 96 = 1.25, so a width of 1100 becomes
// 1375 and an origin of 10 becomes 12.
int scaled(int logical, double scale) { return static_cast<int>(logical * scale); }

// Windows announces a switch of the light or dark app mode with this setting name; the
// colourisation message alone follows accent colour changes and is not sent reliably for it.
bool isAppThemeChange(LPARAM lparam) {
  const auto* setting = reinterpret_cast<const wchar_t*>(lparam);
  return setting && std::wcscmp(setting, L"ImmersiveColorSet") == 0;
}

// Lets the frame and title bar follow the DPI where the system offers it (Windows 10 1607+).
void enableNonClientDpiScaling(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (!user32) return;
  using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
  auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable) enable(window);
  FreeLibrary(user32);
}

}  // namespace

Win32Window::Win32Window() { ++gLiveWindowCount; }

Win32Window::~Win32Window() {
  // Lowered first so that Teardown sees 0 for the last object and unregisters the class. Virtual
  // calls from here reach this class's own versions, since the subclass part is already destroyed.
  --gLiveWindowCount;
  Teardown();
}

int Win32Window::liveWindowCount() { return gLiveWindowCount; }

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin, const Size& size) {
  Teardown();

  WindowClassRecord& record = windowClass();
  if (!record.classRegistered) {
    registerWindowClass(WindowProcedure);
    record.classRegistered = true;
  }

  // The unscaled origin picks the monitor, because the scale is not known before the monitor is.
  HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  const double scale = tarnel_monitor_dpi(monitor) / kBaseDpi;

  HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                scaled(origin.x, scale), scaled(origin.y, scale),
                                scaled(size.width, scale), scaled(size.height, scale), nullptr,
                                nullptr, GetModuleHandleW(nullptr), this);
  if (!window) return false;

  ApplyTitleBarTheme(window);
  // When this gives false the native window still exists; the next Teardown, at the latest the
  // destructor's, destroys it.
  return OnWindowCreated();
}

// The result says whether the window was visible before, so showing a hidden one gives false.
bool Win32Window::MakeVisible() { return ShowWindow(windowHandle_, SW_SHOWNORMAL) != 0; }

void Win32Window::Teardown() {
  OnWindowDestroyed();
  // The content goes with the subclass's resources; a reopened window must not move it.
  childContent_ = nullptr;
  if (windowHandle_) {
    // Sends WM_DESTROY before it returns, and that handler clears windowHandle_ and runs Teardown
    // again. The inner run finds no handle and destroys nothing twice, but OnWindowDestroyed is
    // called twice and must allow it.
    DestroyWindow(windowHandle_);
    windowHandle_ = nullptr;
  }
  if (gLiveWindowCount == 0) {
    UnregisterClassW(kWindowClassName, nullptr);
    windowClass().classRegistered = false;
  }
}

void Win32Window::AttachContent(HWND child) {
  childContent_ = child;
  SetParent(child, windowHandle_);
  const RECT area = ClientArea();
  MoveWindow(child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  SetFocus(child);
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }

RECT Win32Window::ClientArea() const {
  RECT area{};
  GetClientRect(windowHandle_, &area);
  return area;
}

bool Win32Window::OnWindowCreated() { return true; }

void Win32Window::OnWindowDestroyed() {}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    enableNonClientDpiScaling(window);
    // Set here already, because messages sent during creation reach HandleMessage before
    // CreateWindowExW returns.
    self->windowHandle_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Messages that arrive before WM_NCCREATE find no object and get the default handling.
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->HandleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
  switch (message) {
    case WM_DESTROY:
      windowHandle_ = nullptr;
      Teardown();
      if (quitWhenClosed_) PostQuitMessage(0);
      return 0;

    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // Takes the rectangle Windows suggests for the new DPI; a change of size brings WM_SIZE,
      // which refits the content.
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }

    case WM_SIZE:
      if (childContent_) {
        const RECT area = ClientArea();
        MoveWindow(childContent_, area.left, area.top, area.right - area.left,
                   area.bottom - area.top, TRUE);
      }
      return 0;

    case WM_ACTIVATE:
      if (childContent_) SetFocus(childContent_);
      return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplyTitleBarTheme(window);
      return 0;

    case WM_SETTINGCHANGE:
      if (!isAppThemeChange(lparam)) break;
      ApplyTitleBarTheme(window);
      return 0;

    case WM_ENDSESSION:
      // The session ends and the process with it: close as the user would, so that the
      // view controller and then the engine shut down in order.
      if (wparam && windowHandle_) DestroyWindow(windowHandle_);
      return 0;

    default:
      break;
  }
  return DefWindowProcW(windowHandle_, message, wparam, lparam);
}

}  // namespace tarnel::host
