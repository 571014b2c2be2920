/*
 * Keeps a snapshot of an object's properties and invokes the notify signals of those that changed
 * since. The constructor fills the snapshot, and notifyChanged() compares and refreshes it. The
 * object is not owned and must outlive the notifier.
 */
#include "controller/property_notifier.h"

#include <QMetaMethod>
#include <QObject>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

namespace tarnel {

PropertyNotifier::PropertyNotifier(QObject* object, const QMetaObject& type,
                                   std::initializer_list<const char*> notifiedByWriter)
    : object_(object) {
  for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
    const QMetaProperty property = type.property(i);
    const bool skipped =
        std::any_of(notifiedByWriter.begin(), notifiedByWriter.end(),
                    [&](const char* name) { return std::strcmp(name, property.name()) == 0; });
    // Without a notify signal there would be nothing to emit.
    if (!property.hasNotifySignal() || skipped) continue;
    watched_.push_back({property, property.read(object_)});
  }
}

void PropertyNotifier::notifyChanged() {
  QVarLengthArray<QMetaMethod, 16> changed;
  for (Watched& watched : watched_) {
    QVariant now = watched.property.read(object_);
    if (now == watched.last) continue;
    watched.last = std::move(now);
    const QMetaMethod signal = watched.property.notifySignal();
    if (!changed.contains(signal)) changed.append(signal);
  }
  // A direct connection runs the handlers before invoke() returns.
  for (const QMetaMethod& signal : changed) signal.invoke(object_, Qt::DirectConnection);
}

}  // namespace tarnel
