/*
 * Keeps the size QML gave the field, records the reason of each focus change and hangs the base
 * class's text node under a clip node.
 */
#include "ui/field_input.h"

#include <QFocusEvent>
#include <QtQuick/private/qquickclipnode_p.h>

namespace tarnel {

FieldInput::FieldInput(QQuickItem* parent) : QQuickTextInput(parent) {
  setActiveFocusOnTab(true);
  // The text input sizes itself to its text on every change; a size the field was given wins.
  connect(this, &QQuickItem::implicitWidthChanged, this, [this] {
    // Setting the width emits this signal again; the comparison ends the loop. With 200 stored and
    // 260 from the text, 200 is set, and the nested call finds them equal.
    if (width_ && implicitWidth() != *width_) setImplicitWidth(*width_);
  });
  connect(this, &QQuickItem::implicitHeightChanged, this, [this] {
    if (height_ && implicitHeight() != *height_) setImplicitHeight(*height_);
  });
}

void FieldInput::setFieldWidth(qreal width) {
  // Stored first, or the handler would restore the old width.
  width_ = width;
  setImplicitWidth(width);
}

void FieldInput::setFieldHeight(qreal height) {
  height_ = height;
  setImplicitHeight(height);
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
  // The base gets back its own earlier node, null on the first pass, never the clip node.
  QSGNode* text = QQuickTextInput::updatePaintNode(clip->firstChild(), data);
  if (text && !text->parent()) clip->appendChildNode(text);
  return clip;
}

}  // namespace tarnel
