#include "renderer.h"

#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tarnel::engine {

#if !defined(_WIN32)
namespace detail {

#if defined(Q_OS_LINUX)
bool hasGraphicsDevice(const QString& devices) {
  const QDir::Filters any = QDir::Files | QDir::System;
  return !QDir(devices + QStringLiteral("/dri")).entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, any).isEmpty() ||
         !QDir(devices).entryList({QStringLiteral("nvidia[0-9]*")}, any).isEmpty();
}
#endif

// Whether OpenGL runs on a graphics processor: a context can be made and its renderer is not
// one of Mesa's processor rasterizers (llvmpipe, softpipe, swrast).
bool hasHardwareOpenGL() {
  QOpenGLContext context;
  if (!context.create()) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  const QByteArray renderer = QByteArray(name ? name : "").toLower();
  context.doneCurrent();
  return !renderer.contains("llvmpipe") && !renderer.contains("softpipe") &&
         !renderer.contains("software rasterizer") && !renderer.contains("swrast");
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
  // default is OpenGL, which may be missing altogether, or drawn by the processor (virtual
  // machines, Xvfb). There Qt Quick's own software renderer is far cheaper: it redraws only
  // what changed (a turning spinner, not the whole window each frame) and needs no shader
  // compiler at start-up.
  bool hardware = true;
#if defined(Q_OS_LINUX)
  // Without a graphics device there is nothing to ask: making a context only to learn that loads
  // the whole processor rasterizer (about 100 ms and 57 MiB on Xvfb).
  hardware = detail::hasGraphicsDevice(QStringLiteral("/dev"));
#endif
  if (!hardware || !detail::hasHardwareOpenGL())
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

}  // namespace tarnel::engine
