// The app's small persistent key-value store (the active account's e-mail, the data consent),
// an INI file in the user's configuration location.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace tarnel {

class PreferencesStore {
 public:
  // A fresh handle on the store; check status() before trusting what it reads.
  static std::unique_ptr<QSettings> open();
  // The folder the store's file is in (other small files of the app's live beside it).
  static QString directory();

  // Tests keep their stores apart; an empty path restores the user's location.
  static void setDirectoryForTests(const QString& directory);
};

}  // namespace tarnel
