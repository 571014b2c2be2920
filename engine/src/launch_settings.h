// The engine's own copy of TarnelEngineSettings, in Qt types.
#pragma once

#include <QString>
#include <QStringList>

#include "tarnel/engine.h"

namespace tarnel::engine {

struct LaunchSettings {
  QString assetDirectory;
  QString applicationLibrary;  // as given; resolved against the executable's directory
  QString entryPoint;          // empty: the default entry point
  QStringList arguments;

  static LaunchSettings from(const TarnelEngineSettings& settings);
  // Relative paths are taken from the executable's directory, never the working directory.
  QString applicationLibraryPath() const;
};

}  // namespace tarnel::engine
