#include "ui/field_input.h"

#include <QFocusEvent>
#include <QtQuick/private/qquickclipnode_p.h>
#include <QtQuick/private/qquicktextinput_p_p.h>

namespace tarnel {

FieldInput::FieldInput(QQuickItem* parent) : QQuickTextInput(parent) {
  static_cast<QQuickTextInputPrivate*>(QQuickItemPrivate::get(this))->setImplicitResizeEnabled(false);
  setActiveFocusOnTab(true);
}

void FieldInput::focusInEvent(QFocusEvent* event) {
  QQuickTextInput::focusInEvent(event);
  setReason(event->reason());
}

void FieldInput::focusOutEvent(QFocusEvent* event) {
  QQuickTextInput::focusOutEvent(event);
  setReason(event->reason());
}

void FieldInput::setReason(Qt::FocusReason reason) {
  if (reason_ == reason) return;
  reason_ = reason;
  emit focusReasonChanged();
}

QSGNode* FieldInput::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) {
  auto* clip = static_cast<QQuickDefaultClipNode*>(oldNode);
  if (!clip) clip = new QQuickDefaultClipNode(QRectF());
  clip->setRect(clipRect().adjusted(leftPadding(), topPadding(), -rightPadding(), -bottomPadding()));
  clip->update();
  QSGNode* text = QQuickTextInput::updatePaintNode(clip->firstChild(), data);
  if (text && !text->parent()) clip->appendChildNode(text);
  return clip;
}

}  // namespace tarnel
