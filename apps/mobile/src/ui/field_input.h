// The one-line text input of our text fields: Qt Quick's own editing, selection, clipboard
// and input method, with the text drawn only inside the paddings, so that a long text scrolls
// under them instead of over the field's edges. Its size is the field's, set by QML, not its
// text's. It also keeps how focus last came, which FocusKeeper reads to give focus back the
// same way.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <optional>
#include <QtQuick/private/qquicktextinput_p.h>

namespace tarnel {

class FieldInput : public QQuickTextInput {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int focusReason READ focusReason NOTIFY focusReasonChanged)
  Q_PROPERTY(qreal implicitWidth READ implicitWidth WRITE setFieldWidth NOTIFY implicitWidthChanged FINAL)
  Q_PROPERTY(qreal implicitHeight READ implicitHeight WRITE setFieldHeight NOTIFY implicitHeightChanged FINAL)

 public:
  explicit FieldInput(QQuickItem* parent = nullptr);

  int focusReason() const { return reason_; }
  void setFieldWidth(qreal width);
  void setFieldHeight(qreal height);

 signals:
  void focusReasonChanged();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

 private:
  void setReason(Qt::FocusReason reason);

  Qt::FocusReason reason_ = Qt::OtherFocusReason;
  std::optional<qreal> width_;
  std::optional<qreal> height_;
};

}  // namespace tarnel
