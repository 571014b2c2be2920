#include "engine.h"

#include <QGuiApplication>
#include <QtDebug>
#include <chrono>

#include "renderer.h"

#if !defined(_WIN32) && !defined(__APPLE__)
#  include <xcb/xcb.h>
#endif

namespace tarnel::engine {

namespace {

// How long the process may stay after its last window closed, for the host's answers to what
// the application asked of it (storage changes); a store that never answers costs no more.
constexpr std::chrono::milliseconds kUnansweredLimit{3000};

}  // namespace

namespace detail {

#if !defined(_WIN32) && !defined(__APPLE__)
// Whether the X server named by DISPLAY accepts a connection from this process: it may be gone
// (a closed remote session) or refuse this user (no authorisation).
bool xServerAnswers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}
#endif

// Qt ends the process when its windowing plugin cannot start; the host must be able to report
// that and exit instead. Covers a desktop plugin without any display, and an X display that
// does not answer when X is what Qt will use (asked for, or no Wayland display beside it).
bool displayReachable() {
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
    return true;
  const bool wayland = !qgetenv("WAYLAND_DISPLAY").isEmpty();
  if (qgetenv("DISPLAY").isEmpty() && !wayland) {
    qWarning("tarnel engine: no display to open a window on (DISPLAY is not set)");
    return false;
  }
  if ((platform.startsWith("xcb") || (platform.isEmpty() && !wayland)) && !xServerAnswers()) {
    qWarning("tarnel engine: the X display \"%s\" does not accept a connection",
             qgetenv("DISPLAY").constData());
    return false;
  }
  return true;
#endif
}

}  // namespace detail

bool Engine::startRuntime() {
  if (QCoreApplication::instance() != nullptr)
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (!detail::displayReachable()) return false;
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
