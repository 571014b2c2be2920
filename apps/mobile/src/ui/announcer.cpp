/*
 * Sends two accessibility events for one item, the name change before the alert; a null item or
 * inactive accessibility sends none.
 */
#include "ui/announcer.h"

#include <QAccessible>
#include <QQuickItem>

namespace tarnel {

void Announcer::announce(QQuickItem* item) const {
  if (!item || !QAccessible::isActive()) return;
  QAccessibleEvent nameChanged(item, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&nameChanged);
  QAccessibleEvent alert(item, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

}  // namespace tarnel
