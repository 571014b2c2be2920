// A top-level Win32 window that creates itself scaled to its monitor's DPI, follows the
// system's light or dark title bar and holds one child window as its content.
#pragma once

#include <windows.h>

#include <string>

namespace tarnel::host {

class Win32Window {
 public:
  struct Point {
    int x;
    int y;
  };
  struct Size {
    int width;
    int height;
  };

  Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;
  virtual ~Win32Window();

  // Creates the native window, hidden, at origin with the outer size given in logical pixels
  // (96 DPI), then runs OnWindowCreated. An object that is already open is closed first.
  bool OpenWindow(const std::wstring& title, const Point& origin, const Size& size);
  bool MakeVisible();
  // Releases the subclass's resources and destroys the native window; the window class goes
  // with the last window object.
  void Teardown();
  // Makes child fill the client area and gives it the keyboard focus.
  void AttachContent(HWND child);
  void SetQuitWhenClosed(bool quitWhenClosed);
  RECT ClientArea() const;
  HWND windowHandle() const { return windowHandle_; }

  // Window objects in existence, for the class's lifetime.
  static int liveWindowCount();

 protected:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  virtual bool OnWindowCreated();
  virtual void OnWindowDestroyed();

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                          LPARAM lparam) noexcept;

  bool quitWhenClosed_ = false;
  HWND windowHandle_ = nullptr;
  HWND childContent_ = nullptr;
};

}  // namespace tarnel::host
