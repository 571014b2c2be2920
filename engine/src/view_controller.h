// The view: a QQuickWindow with its QML engine, into which the application's entry point
// puts its root item. It owns the engine; the window goes first, then the QML engine (the
// window owns the root item), then the engine with its messenger.
#pragma once

#include <QQmlEngine>
#include <QQuickWindow>
#include <QWindow>
#include <memory>

#include "engine.h"
#include "frame_marker.h"
#include "frame_pacer.h"
#include "tarnel/application.h"

namespace tarnel::engine {

class ViewController {
 public:
  // nullptr when the application cannot be loaded or its entry point fails; the reason is
  // written to the engine's log.
  static std::unique_ptr<ViewController> create(int width, int height,
                                                std::unique_ptr<Engine> engine);
  ~ViewController();

  Engine& engine() { return *engine_; }
  QQuickWindow& window() { return *window_; }

  // Maps the window; it stays transparent until its first frame is drawn, so it never
  // appears blank.
  void show();
  // Win32: the view's container, a native child window that the host adopts and sizes in
  // physical pixels. Elsewhere: the window id.
  void* nativeWindow();
  void forceRedraw();
  bool handleTopLevelMessage(void* window, unsigned int message, std::uintptr_t wparam,
                             std::intptr_t lparam, std::intptr_t* result);

  TarnelViewController* handle() { return reinterpret_cast<TarnelViewController*>(this); }
  static ViewController* from(TarnelViewController* handle) {
    return reinterpret_cast<ViewController*>(handle);
  }
  TarnelView* viewHandle() { return reinterpret_cast<TarnelView*>(this); }
  static ViewController* fromView(TarnelView* handle) {
    return reinterpret_cast<ViewController*>(handle);
  }

 private:
  explicit ViewController(std::unique_ptr<Engine> engine);
  bool start(int width, int height);
  // The window's size in Qt's units for a size in the host's pixels.
  QSize qtSize(int width, int height) const;

  std::unique_ptr<Engine> engine_;
  std::unique_ptr<QQmlEngine> qmlEngine_;
  std::unique_ptr<QQuickWindow> window_;
  FramePacer pacer_;
  FrameMarker marker_;
  ApplicationContext context_;

#if defined(_WIN32)
  friend struct ContainerEvents;
  void embedInContainer();

  QSize nativeSize_;
  void* container_ = nullptr;  // HWND
  // Qt's view of the container, the parent of window_.
  std::unique_ptr<QWindow> containerWindow_;
#endif
};

}  // namespace tarnel::engine
