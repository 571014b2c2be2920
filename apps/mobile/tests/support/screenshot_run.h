// What every screen-shot program shares: the output directory from its command line, the
// source language, both window sizes and both themes on the software renderer, and one PNG
// file per scene named SCENE-THEME-WxH.png.
#pragma once

#include <QDir>
#include <QQuickWindow>
#include <QString>
#include <cstdio>
#include <functional>

#include "l10n/l10n.h"
#include "ui/theme.h"

namespace tarnel::test {

// Call once the QGuiApplication exists. `shoot(size, dark)` renders every scene of that size
// and theme through save(). Returns the program's exit code.
inline int runScreenshots(int argc, char** argv, const char* program,
                          const std::function<bool(QSize, bool)>& shoot) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", program);
    return 2;
  }
  if (!QDir().mkpath(QString::fromLocal8Bit(argv[1]))) return 1;
  L::setLang(AppLang::es);  // every text as written in the screens
  Theme::instance()->setBlendDuration(0);
  for (const QSize size : {QSize(1100, 760), QSize(400, 760)}) {
    for (const bool dark : {false, true}) {
      Theme::instance()->setDark(dark, false);
      if (!shoot(size, dark)) return 1;
    }
  }
  return 0;
}

// Saves what the window shows as the scene's file in OUT_DIR; false when it cannot be written.
inline bool saveShot(QQuickWindow* window, const char* outDir, const char* scene, QSize size,
                     bool dark) {
  const QString file = QDir(QString::fromLocal8Bit(outDir))
                           .filePath(QStringLiteral("%1-%2-%3x%4.png")
                                         .arg(QLatin1String(scene), dark ? "dark" : "light")
                                         .arg(size.width())
                                         .arg(size.height()));
  if (!window->grabWindow().save(file)) return false;
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace tarnel::test
