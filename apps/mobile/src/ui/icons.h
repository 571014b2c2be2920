// The one table of the icons the screens use, by the name the screens give them, with the
// Material Design glyph that draws each one and whether it comes from the outlined set.
// The icon fonts are copied into the app's resources at build time.
#pragma once

#include <QObject>
#include <QString>
#include <span>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnel {

struct IconEntry {
  const char* name;   // what QML asks for, e.g. "privacy_tip_outlined"
  const char* glyph;  // ligature of the glyph in its font, e.g. "privacy_tip"
  bool outlined;
};

class Icons : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString filledFamily READ filledFamily CONSTANT)
  Q_PROPERTY(QString outlinedFamily READ outlinedFamily CONSTANT)

 public:
  static Icons* instance();
  // Reads the font database and registers the icon fonts on a thread of their own, so that
  // both are done before the first text is laid out. Started once; instance() meanwhile waits
  // for the thread's fonts, or registers them itself if the thread has not begun.
  static void loadAhead();
  static Icons* create(QQmlEngine*, QJSEngine*);
  static const IconEntry* find(const QString& name);
  static std::span<const IconEntry> entries();

  // The glyph of a table entry; empty for a name the table does not have.
  Q_INVOKABLE QString glyph(const QString& name) const;
  // The font family that draws it.
  Q_INVOKABLE QString family(const QString& name) const;

  QString filledFamily() const { return filled_; }
  // The outlined family, or the filled one when the outlined font was not built in.
  QString outlinedFamily() const { return outlined_; }

 private:
  Icons();
  QString filled_;
  QString outlined_;
};

}  // namespace tarnel
