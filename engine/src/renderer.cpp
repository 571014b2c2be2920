#include "renderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tarnel::engine {

#if !defined(_WIN32)
namespace detail {

bool canMakeOpenGLContext() {
  QOpenGLContext context;
  if (!context.create()) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  return surface.isValid() && context.makeCurrent(&surface);
}

}  // namespace detail
#endif

void chooseRenderer() {
  // An explicit choice of the user or of a test wins.
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
    return;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return;
  }
#if !defined(_WIN32)
  // Windows' default backend (Direct3D 11) has its own software adapter; elsewhere the
  // default is OpenGL, which may be missing altogether.
  if (!detail::canMakeOpenGLContext())
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

}  // namespace tarnel::engine
