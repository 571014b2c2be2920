// A rebuild that notifies only what changed: the properties an object declares with a NOTIFY
// signal of their own are read through its meta-object and compared with the values they had
// at the last rebuild, and only the signals of those that differ are emitted. Whatever code
// changed the fields behind them, and whatever a property derives from them, bindings are
// re-evaluated only when what they read is different.
#pragma once

#include <QMetaProperty>
#include <QVariant>
#include <initializer_list>
#include <vector>

class QObject;

namespace tarnel {

class PropertyNotifier {
 public:
  // Watches the notified properties that `type` declares itself (not those of its bases), read
  // on `object`, except `notifiedByWriter`: properties whose writers emit their own signal at
  // once. Their signals take no arguments. The values read now are the first ones compared with.
  PropertyNotifier(QObject* object, const QMetaObject& type,
                   std::initializer_list<const char*> notifiedByWriter = {});

  // Emits the signal of every watched property whose value differs from the one last seen,
  // once per signal, in the order of declaration. Every new value is taken before the first
  // signal, so that a rebuild asked for by a handler compares with them.
  void notifyChanged();

 private:
  struct Watched {
    QMetaProperty property;
    QVariant last;
  };
  QObject* object_;
  std::vector<Watched> watched_;
};

}  // namespace tarnel
