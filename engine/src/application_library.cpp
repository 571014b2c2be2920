/*
 * Loads the application's shared library and finds its entry point by name, returning null with
 * the reason in error when any step fails.
 */
#include "application_library.h"

#include <QFileInfo>
#include <QLibrary>

namespace tarnel::engine {

TarnelApplicationMain loadApplication(const QString& path, const QString& entryPoint,
                                      QString& error) {
  // QLibrary names the last file-name variant it tried, not the file asked for.
  if (!QFileInfo(path).isFile()) {
    error = QStringLiteral("application library not found: %1").arg(path);
    return nullptr;
  }
  QLibrary library(path);
  // The caller keeps a pointer into the library after this object is gone, so its code must stay
  // mapped.
  library.setLoadHints(QLibrary::PreventUnloadHint);
  if (!library.load()) {
    error = library.errorString();
    return nullptr;
  }
  const QString symbol =
      entryPoint.isEmpty() ? QStringLiteral(TARNEL_APPLICATION_ENTRY_POINT) : entryPoint;
  const auto main = reinterpret_cast<TarnelApplicationMain>(library.resolve(symbol.toUtf8()));
  if (main == nullptr)
    error = QStringLiteral("no entry point %1 in %2").arg(symbol, path);
  return main;
}

}  // namespace tarnel::engine
