#include "view_controller.h"

#include <QGuiApplication>
#include <QtDebug>
#include <exception>

#include "application_library.h"
#include "view_geometry.h"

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

#if defined(_WIN32)
// The container's messages that concern the view inside it.
struct ContainerEvents {
  static constexpr wchar_t kClassName[] = L"TarnelEngineView";

  static LRESULT CALLBACK procedure(HWND container, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
    auto* controller =
        reinterpret_cast<ViewController*>(GetWindowLongPtrW(container, GWLP_USERDATA));
    if (controller) {
      switch (message) {
        case WM_SIZE:
          // The host sizes the container in physical pixels; the view follows in Qt's.
          controller->window_->setGeometry(
              QRect(QPoint(0, 0), controller->qtSize(LOWORD(lparam), HIWORD(lparam))));
          return 0;
        case WM_SETFOCUS:
          controller->window_->requestActivate();
          return 0;
        default:
          break;
      }
    }
    return DefWindowProcW(container, message, wparam, lparam);
  }

  static bool registerClass() {
    WNDCLASSW info{};
    info.lpfnWndProc = procedure;
    info.hInstance = GetModuleHandleW(nullptr);
    info.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    info.lpszClassName = kClassName;
    return RegisterClassW(&info) != 0;
  }
};
#endif

std::unique_ptr<ViewController> ViewController::create(int width, int height,
                                                       std::unique_ptr<Engine> engine) {
  std::unique_ptr<ViewController> controller(new ViewController(std::move(engine)));
  if (!controller->start(width, height)) return nullptr;
  return controller;
}

ViewController::ViewController(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

ViewController::~ViewController() {
  window_.reset();
#if defined(_WIN32)
  containerWindow_.reset();
  if (auto* container = static_cast<HWND>(container_); container && IsWindow(container)) {
    SetWindowLongPtrW(container, GWLP_USERDATA, 0);
    DestroyWindow(container);
  }
#endif
  qmlEngine_.reset();
  engine_.reset();
}

QSize ViewController::qtSize(int width, int height) const {
#if defined(_WIN32)
  return deviceIndependentSize(QSize(width, height), window_->devicePixelRatio());
#else
  return QSize(width, height);
#endif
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
  window_->resize(qtSize(width, height));
#if defined(_WIN32)
  nativeSize_ = QSize(width, height);
#endif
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
  if (!container_) embedInContainer();
  return container_;
#else
  return reinterpret_cast<void*>(window_->winId());
#endif
}

#if defined(_WIN32)
// The host makes the view's native window a child of its own and sizes it. That window is not
// Qt's but a container of ours, into which the QWindow goes the way Qt supports embedding in a
// foreign native window (QWindow::fromWinId, setParent): Qt then knows the view is a child and
// keeps its own styles, geometry and device pixel ratio. The container starts as a message-only
// child until the host adopts it. Qt renders only windows it considers visible, so the view is
// shown now; the host's window stays hidden until the first frame is drawn.
void ViewController::embedInContainer() {
  static const bool registered = ContainerEvents::registerClass();
  (void)registered;
  HWND container = CreateWindowExW(0, ContainerEvents::kClassName, L"",
                                   WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                   nativeSize_.width(), nativeSize_.height(), HWND_MESSAGE,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!container) {
    qWarning().noquote() << "tarnel engine: no native container for the view, error"
                         << GetLastError();
    return;
  }
  container_ = container;
  containerWindow_.reset(QWindow::fromWinId(reinterpret_cast<WId>(container)));
  window_->setParent(containerWindow_.get());
  window_->setGeometry(QRect(QPoint(0, 0), qtSize(nativeSize_.width(), nativeSize_.height())));
  window_->show();
  SetWindowLongPtrW(container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}
#endif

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
