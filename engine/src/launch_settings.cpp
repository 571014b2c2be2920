/*
 * Copies the host's C settings into Qt strings, so that the engine keeps no pointer into the
 * caller's memory, and resolves the library's path.
 */
#include "launch_settings.h"

#include <QCoreApplication>
#include <QDir>

namespace tarnel::engine {

namespace detail {

QString fromPath(const TarnelPathChar* path) {
  if (path == nullptr) return {};
#if defined(_WIN32)
  return QString::fromWCharArray(path);
#else
  return QString::fromUtf8(path);
#endif
}

}  // namespace detail

LaunchSettings LaunchSettings::from(const TarnelEngineSettings& settings) {
  LaunchSettings copy;
  copy.assetDirectory = detail::fromPath(settings.asset_directory);
  copy.applicationLibrary = detail::fromPath(settings.application_library);
  // Null and an empty path both mean the default.
  if (copy.applicationLibrary.isEmpty()) copy.applicationLibrary = QStringLiteral("data/app.so");
  if (settings.entry_point != nullptr) copy.entryPoint = QString::fromUtf8(settings.entry_point);
  for (int i = 0; i < settings.entry_argument_count && settings.entry_arguments != nullptr; ++i) {
    const char* argument = settings.entry_arguments[i];
    // A null argument becomes an empty string, so the ones after it keep their positions.
    copy.arguments.append(argument != nullptr ? QString::fromUtf8(argument) : QString());
  }
  return copy;
}

QString LaunchSettings::applicationLibraryPath() const {
  // With the executable in /opt/app, data/app.so gives /opt/app/data/app.so; an absolute path
  // stays as it is.
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(applicationLibrary);
}

}  // namespace tarnel::engine
