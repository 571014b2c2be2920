// What screen readers learn about our items beyond what Qt 6.4 tells them: an item that cannot
// be used is reported disabled (not enabled, not sensitive), hidden items are left out of the
// tree, a read-only text is read-only, rows with a check mark are checkable and checked, the
// current tab is selected, a control keeps the role its QML gives as `readerRole`, and an
// editable field can be written through the accessibility interface as if typed.
//
// Qt 6.4 reads an item's state only from its `Accessible` attached properties, which have no
// "disabled", and offers no editable-text interface at all. The factory that this module
// installs when the library loads puts its own interface in front of Qt's for every item that
// is accessible, except the value controls (sliders, scroll bars), which keep Qt's.
#pragma once

#include <QAccessible>
#include <QString>

class QObject;

namespace tarnel {

// The factory; installed once at load, exposed for tests that want to be sure it runs.
QAccessibleInterface* accessibleItemFactory(const QString& className, QObject* object);

}  // namespace tarnel
