// An image scaled to cover its box, with rounded corners, drawn from a picture made for the
// box's size in device pixels. The picture is scaled down by area averaging and rounded with
// antialiasing once, on the UI thread, so that thin lines stay whole at any size and the
// renderer only draws one texture 1:1: no canvas, no shader, on every scene graph backend.
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnel {

class RoundedImage : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

 public:
  explicit RoundedImage(QQuickItem* parent = nullptr);

  QUrl source() const { return source_; }
  void setSource(const QUrl& source);
  qreal radius() const { return radius_; }
  void setRadius(qreal radius);

  // The picture for a box of `size` device pixels with corners of `radius` device pixels:
  // the image at `file` (a path or a ":/" resource) scaled to cover the box and centred.
  // Null when the file cannot be read. Pictures already made are kept for the next caller.
  static QImage picture(const QString& file, QSize size, qreal radius);

 signals:
  void sourceChanged();
  void radiusChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

 private:
  QUrl source_;
  qreal radius_ = 7;
  QImage picture_;  // what the next frame draws
  bool pictureChanged_ = false;
};

}  // namespace tarnel
