// The scene-graph backend of every Qt Quick window in the process: Qt Quick's default, or the
// software renderer where no GPU context can be made (offscreen, remote sessions without
// OpenGL) or OpenGL is drawn by the processor. Call after the QGuiApplication exists and before the first window is created.
#pragma once

#include <QString>

namespace tarnel::engine {

void chooseRenderer();

#if defined(Q_OS_LINUX)
namespace detail {

// Whether `devices` (/dev) holds a graphics processor's nodes: DRM card or render nodes, or
// NVIDIA's own.
bool hasGraphicsDevice(const QString& devices);

}  // namespace detail
#endif

}  // namespace tarnel::engine
