#include "engine.h"

#include <QGuiApplication>
#include <QtDebug>
#include <chrono>

#include "renderer.h"

namespace tarnel::engine {

namespace {

// How long the process may stay after its last window closed, for the host's answers to what
// the application asked of it (storage changes); a store that never answers costs no more.
constexpr std::chrono::milliseconds kUnansweredLimit{3000};

}  // namespace

namespace detail {

// Qt ends the process when its windowing plugin cannot start; the host must be able to report
// that and exit instead. Covers the common case: a desktop plugin without any display.
bool displayReachable() {
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
    return true;
  return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
#endif
}

}  // namespace detail

bool Engine::startRuntime() {
  if (QCoreApplication::instance() != nullptr)
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (!detail::displayReachable()) {
    qWarning("tarnel engine: no display to open a window on (DISPLAY is not set)");
    return false;
  }
  // Qt keeps argc and argv for the application's lifetime; the host's own arguments are the
  // entry point's, not Qt's.
  static int argc = 1;
  static char name[] = "tarnel";
  static char* argv[] = {name, nullptr};
  // Started once and never destroyed: Qt cannot start a second application object.
  new QGuiApplication(argc, argv);
  QGuiApplication::setQuitOnLastWindowClosed(true);
  chooseRenderer();
  return true;
}

Engine::Engine(LaunchSettings settings) : settings_(std::move(settings)) {}

TarnelPluginRegistrar* Engine::registrar(const std::string& pluginName) {
  auto& slot = registrars_[pluginName];
  if (!slot) slot = std::make_unique<TarnelPluginRegistrar>(TarnelPluginRegistrar{messenger_.handle()});
  return slot.get();
}

void Engine::setNextFrameCallback(void (*callback)(void*), void* userData) {
  nextFrame_ = callback;
  nextFrameData_ = userData;
}

void Engine::frameDrawn() {
  frameSeen_ = true;
  // Taken before the call: the callback runs once even if it sets a new one.
  void (*callback)(void*) = nextFrame_;
  void* userData = nextFrameData_;
  nextFrame_ = nullptr;
  nextFrameData_ = nullptr;
  if (callback != nullptr) callback(userData);
}

int Engine::run() {
  const int code = QGuiApplication::exec();
  // The window is gone at once; the process stays a little for the work already asked for.
  messenger_.finishUnanswered(kUnansweredLimit);
  return code;
}

}  // namespace tarnel::engine
