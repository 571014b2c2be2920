#include "ui/accessible_item.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

namespace tarnel {
namespace {

// The accessible items below `item` that are not hidden: Qt 6.4 lists hidden ones too, only
// marked invisible, and they crowd a screen reader's view. Items scrolled out of view stay.
void shownAccessibleChildren(QQuickItem* item, QList<QQuickItem*>& out) {
  for (QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (QQuickItemPrivate::get(child)->isAccessible)
      out << child;
    else
      shownAccessibleChildren(child, out);
  }
}

// child(), childCount() and indexOfChild() of an interface over the given children.
template <typename Base>
class ShownChildren : public Base {
 public:
  using Base::Base;
  int childCount() const override { return static_cast<int>(children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QQuickItem*> list = children();
    return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* iface) const override {
    return iface ? static_cast<int>(children().indexOf(qobject_cast<QQuickItem*>(iface->object()))) : -1;
  }

 protected:
  virtual QQuickItem* childrenOf() const = 0;

 private:
  QList<QQuickItem*> children() const {
    QList<QQuickItem*> list;
    if (QQuickItem* root = childrenOf()) shownAccessibleChildren(root, list);
    return list;
  }
};

class AccessibleWindow final : public ShownChildren<QAccessibleQuickWindow> {
 public:
  using ShownChildren::ShownChildren;

 protected:
  QQuickItem* childrenOf() const override {
    auto* window = qobject_cast<QQuickWindow*>(object());
    return window ? window->contentItem() : nullptr;
  }
};

class AccessibleItem final : public ShownChildren<QAccessibleQuickItem>,
                             public QAccessibleEditableTextInterface {
 public:
  using ShownChildren::ShownChildren;

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    // isEnabled() is the effective value: a control inside a disabled form is disabled too.
    if (!item()->isEnabled()) state.disabled = true;
    if (const auto* input = textInput()) {
      state.readOnly = input->isReadOnly();
      state.editable = !input->isReadOnly();
    } else if (role() != QAccessible::EditableText && item()->property("readOnly").toBool()) {
      state.readOnly = true;
    }
    // Rows that show a check mark (the current language, the active account) say so; the
    // controls' own `checked` would flip on every click.
    if (item()->property("markable").toBool()) {
      state.checkable = true;
      state.checked = item()->property("marked").toBool();
    }
    // The current tab of a tab list is its selected one.
    if (role() == QAccessible::PageTab) state.selected = item()->property("checked").toBool();
    return state;
  }

  // Controls replace the role given in QML by their own when accessibility starts; an item
  // whose role must differ says so with `readerRole`.
  QAccessible::Role role() const override {
    const QVariant role = item()->property("readerRole");
    return role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessibleQuickItem::role();
  }

  // A button's role and its Press handler both name Press: offer it once. A text that only
  // becomes a button in some uses (a value pill) offers none while it is a text.
  QStringList actionNames() const override {
    QStringList names = QAccessibleQuickItem::actionNames();
    names.removeDuplicates();
    if (role() == QAccessible::StaticText) names.removeAll(QAccessibleActionInterface::pressAction());
    return names;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::EditableTextInterface && writable())
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleQuickItem::interface_cast(type);
  }

  void deleteText(int start, int end) override { replaceText(start, end, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  // As if the user had typed it: the field's length limit, validator and edit signals apply.
  void replaceText(int start, int end, const QString& text) override {
    QPointer<QQuickTextInput> input = textInput();
    if (!writable() || start < 0 || end < start || end > input->text().size()) return;
    if (start != end) input->remove(start, end);
    if (text.isEmpty() || !input) return;
    input->setCursorPosition(start);
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(input, &event);
  }

 protected:
  QQuickItem* childrenOf() const override { return item(); }

 private:
  QQuickTextInput* textInput() const { return qobject_cast<QQuickTextInput*>(item()); }
  bool writable() const {
    const auto* input = textInput();
    return input && input->isEnabled() && !input->isReadOnly();
  }
};

bool keepsQtInterface(QAccessible::Role role) {
  return role == QAccessible::Slider || role == QAccessible::SpinBox || role == QAccessible::Dial ||
         role == QAccessible::ScrollBar;
}

}  // namespace

QAccessibleInterface* accessibleItemFactory(const QString& className, QObject* object) {
  // Asked once per class of the object, most derived first: answering at once puts this
  // interface ahead of Qt's, which answers only for the base class.
  if (!object || className != QLatin1String(object->metaObject()->className())) return nullptr;
  if (auto* window = qobject_cast<QQuickWindow*>(object)) return new AccessibleWindow(window);
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
  auto* iface = new AccessibleItem(item);
  if (keepsQtInterface(iface->role())) {
    delete iface;
    return nullptr;
  }
  return iface;
}

namespace {
void installAccessibleItems() { QAccessible::installFactory(&accessibleItemFactory); }
}  // namespace
Q_CONSTRUCTOR_FUNCTION(installAccessibleItems)

}  // namespace tarnel
