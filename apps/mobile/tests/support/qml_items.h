// Finding and inspecting the items of a real QML scene from a test, by object name.
#pragma once

#include <QQuickItem>
#include <QString>

namespace tarnel::test {

// An item by name, searched through both the object tree and the item tree (Repeater
// delegates have no object parent; popups' contents hang off their popup).
inline QQuickItem* findItem(QObject* root, const QString& name) {
  if (root->objectName() == name) {
    if (auto* item = qobject_cast<QQuickItem*>(root)) return item;
  }
  for (QObject* child : root->children())
    if (QQuickItem* found = findItem(child, name)) return found;
  if (auto* item = qobject_cast<QQuickItem*>(root))
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

// Any object by name, items or not (dialogs are popups, not items).
inline QObject* findObject(QObject* root, const QString& name) {
  if (root->objectName() == name) return root;
  for (QObject* child : root->children())
    if (QObject* found = findObject(child, name)) return found;
  if (auto* item = qobject_cast<QQuickItem*>(root))
    for (QQuickItem* child : item->childItems())
      if (QObject* found = findObject(child, name)) return found;
  return nullptr;
}

// Visible on screen: itself and every parent visible and not transparent.
inline bool shown(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() <= 0) return false;
  return item != nullptr;
}

}  // namespace tarnel::test
