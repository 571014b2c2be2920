/*
 * Opens the INI store in the override folder when one is set, otherwise in the user's location.
 * The choice is made anew on each call, and directory() follows it by asking open().
 */
#include "accounts/preferences_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarnel {
namespace {

QString& testDirectory() {
  static QString directory;
  return directory;
}

}  // namespace

std::unique_ptr<QSettings> PreferencesStore::open() {
  const QString& directory = testDirectory();
  if (!directory.isEmpty())
    return std::make_unique<QSettings>(QDir(directory).filePath(QStringLiteral("tarnel.ini")),
                                       QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("Tarnel"), QStringLiteral("tarnel"));
}

QString PreferencesStore::directory() {
  return QFileInfo(open()->fileName()).absolutePath();
}

void PreferencesStore::setDirectoryForTests(const QString& directory) {
  // Handles opened earlier keep their file; only later open() calls see the change.
  testDirectory() = directory;
}

}  // namespace tarnel
