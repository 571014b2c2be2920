// What the engine hands to the compiled application library: its QML engine and window, the
// messenger to the native side, and the platform's appearance. Qt types are fine here: the
// engine and the application are built with the same Qt.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "tarnel/channels/binary_messenger.h"

class QQmlEngine;
class QQuickWindow;

// PlatformSettings' meta-object lives in the engine library; the application links it.
#if defined(TARNEL_ENGINE_BUILD)
#  define TARNEL_ENGINE_CLASS Q_DECL_EXPORT
#else
#  define TARNEL_ENGINE_CLASS Q_DECL_IMPORT
#endif

namespace tarnel {

// The platform's light/dark choice, text scale and locale, kept current by the engine.
class TARNEL_ENGINE_CLASS PlatformSettings : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(double textScale READ textScale NOTIFY changed)
  Q_PROPERTY(QString localeName READ localeName NOTIFY changed)

 public:
  using QObject::QObject;
  virtual bool dark() const = 0;
  virtual double textScale() const = 0;
  // BCP 47 name of the platform's locale, e.g. "ca-ES".
  virtual QString localeName() const = 0;

 signals:
  void changed();
};

struct ApplicationContext {
  QQmlEngine* qmlEngine = nullptr;
  QQuickWindow* window = nullptr;  // the root item goes into window->contentItem()
  channels::BinaryMessenger* messenger = nullptr;
  PlatformSettings* platform = nullptr;
  QStringList arguments;  // the entry-point arguments of the launch settings
};

}  // namespace tarnel

// The default entry point of an application library. Returns false when the root item could
// not be created.
#define TARNEL_APPLICATION_ENTRY_POINT "tarnel_application_main"
using TarnelApplicationMain = bool (*)(tarnel::ApplicationContext* context);
