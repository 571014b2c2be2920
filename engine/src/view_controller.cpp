#include "view_controller.h"

#include <QGuiApplication>
#include <QtDebug>
#include <exception>

#include "application_library.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace tarnel::engine {

namespace {

constexpr std::chrono::milliseconds kFirstFrameHoldLimit{1000};

}  // namespace

namespace detail {

// Other platforms warn on every opacity change instead of ignoring it.
bool canHideUntilDrawn() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace detail

std::unique_ptr<ViewController> ViewController::create(int width, int height,
                                                       std::unique_ptr<Engine> engine) {
  std::unique_ptr<ViewController> controller(new ViewController(std::move(engine)));
  if (!controller->start(width, height)) return nullptr;
  return controller;
}

ViewController::ViewController(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

ViewController::~ViewController() {
  window_.reset();
  qmlEngine_.reset();
  engine_.reset();
}

bool ViewController::start(int width, int height) {
  QString error;
  const QString path = engine_->settings().applicationLibraryPath();
  const TarnelApplicationMain main = loadApplication(path, engine_->settings().entryPoint, error);
  if (main == nullptr) {
    qWarning().noquote() << "tarnel engine:" << error;
    return false;
  }

  qmlEngine_ = std::make_unique<QQmlEngine>();
  // Qt 6.4 does not search the resource prefix that compiled QML modules use.
  qmlEngine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
  // What the portal has answered by now decides the first screen's colours; the rest follows.
  engine_->platform().takeArrivedAnswers();
  window_ = std::make_unique<QQuickWindow>();
  window_->resize(width, height);
  window_->setColor(engine_->platform().dark() ? Qt::black : Qt::white);
  marker_.watch(*window_);  // before the pacer, so that a marker is not held by its wait
  pacer_.pace(*window_);

  // frameSwapped comes from the render thread; the queued connection brings it back here.
  Engine* engine = engine_.get();
  QQuickWindow* window = window_.get();
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [engine, window] {
        if (!engine->frameSeen() && detail::canHideUntilDrawn()) window->setOpacity(1.0);
        engine->frameDrawn();
        engine->messenger().releaseHostDeliveries();
      },
      Qt::QueuedConnection);

  context_.qmlEngine = qmlEngine_.get();
  context_.window = window;
  context_.messenger = &engine_->messenger();
  context_.platform = &engine_->platform();
  context_.arguments = engine_->settings().arguments;
  bool started = false;
  try {
    started = main(&context_);
  } catch (const std::exception& failure) {
    qWarning().noquote() << "tarnel engine:" << failure.what();
  } catch (...) {
  }
  if (!started)
    qWarning().noquote() << "tarnel engine: the application's entry point failed in" << path;
  return started;
}

void ViewController::show() {
  // The application's first calls to the host (stored secrets, status) wait for the first
  // frame, so the window shows before that work runs.
  if (!engine_->frameSeen()) engine_->messenger().holdHostDeliveries(kFirstFrameHoldLimit);
  if (!engine_->frameSeen() && detail::canHideUntilDrawn()) window_->setOpacity(0.0);
  window_->show();
}

void* ViewController::nativeWindow() {
#if defined(_WIN32)
  // The host attaches the view as a child of its own window. Qt renders only windows it
  // considers visible, so the view is shown now, already with the child style; the host's
  // window stays hidden until the first frame is drawn.
  window_->setFlags(window_->flags() | Qt::FramelessWindowHint);
  const WId id = window_->winId();
  const auto hwnd = reinterpret_cast<HWND>(id);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~(WS_POPUP | WS_OVERLAPPEDWINDOW)) | WS_CHILD);
  window_->show();
#else
  const WId id = window_->winId();
#endif
  return reinterpret_cast<void*>(id);
}

void ViewController::forceRedraw() { window_->update(); }

bool ViewController::handleTopLevelMessage(void* window, unsigned int message,
                                           std::uintptr_t wparam, std::intptr_t lparam,
                                           std::intptr_t* result) {
  (void)window;
  (void)wparam;
  (void)lparam;
  (void)result;
#if defined(_WIN32)
  // Theme, text size and locale changes reach the top-level window, not the embedded view.
  if (message == WM_SETTINGCHANGE) engine_->platform().refresh();
#else
  (void)message;
#endif
  return false;
}

}  // namespace tarnel::engine
