// The scene-graph backend of every Qt Quick window in the process: Qt Quick's default, or the
// software renderer where no GPU context can be made (offscreen, remote sessions without
// OpenGL) or OpenGL is drawn by the processor. Call after the QGuiApplication exists and before the first window is created.
#pragma once

namespace tarnel::engine {

void chooseRenderer();

}  // namespace tarnel::engine
