/*
 * Draws an image as one rounded texture made for the item's size in device pixels. A change of
 * source, radius, size, window or pixel ratio only asks for a polish; updatePolish() then takes
 * the picture from the caches, or makes it, and requests a repaint if it differs. pictureChanged_
 * tells updatePaintNode() that a texture must be uploaded. The caches have no lock, so picture()
 * must stay on one thread.
 */
#include "ui/rounded_image.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQmlFile>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <cmath>

namespace tarnel {

namespace {

// Sizes are few (one per place and device pixel ratio); a bound keeps resizing cheap in memory.
constexpr qsizetype kKeptPictures = 16;

QImage decode(const QString& file) {
  QImageReader reader(file);
  // The format from the name: the built-in reader, without probing every image plugin.
  reader.setFormat(QFileInfo(file).suffix().toLatin1().toLower());
  reader.setAutoDetectImageFormat(false);
  return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Each source decoded once: the screens draw the same picture at a few sizes.
const QImage& decoded(const QString& file) {
  // A file that fails to decode is kept too, as a null image, and is not tried again. The returned
  // reference holds only until the next insertion.
  static QHash<QString, QImage> sources;
  auto kept = sources.find(file);
  if (kept == sources.end()) kept = sources.insert(file, decode(file));
  return *kept;
}

QImage make(const QImage& image, QSize size, qreal radius) {
  // Area averaging: every source pixel counts, so lines thinner than the scale survive.
  const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QBrush brush(scaled);
  // Centres the overflow: a 200x100 source for a 50x50 box is scaled to 100x50, and the shift of
  // (50 - 100) / 2 = -25 cuts 25 pixels from each side.
  brush.setTransform(QTransform::fromTranslate((size.width() - scaled.width()) / 2.0,
                                               (size.height() - scaled.height()) / 2.0));
  painter.setBrush(brush);
  QPainterPath corners;
  // A radius above half the shorter side would make the corners overlap.
  const qreal r = std::min({radius, size.width() / 2.0, size.height() / 2.0});
  corners.addRoundedRect(QRectF(QPointF(0, 0), size), r, r);
  painter.drawPath(corners);
  return out;
}

}  // namespace

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  setImplicitSize(30, 30);
}

void RoundedImage::setSource(const QUrl& source) {
  if (source == source_) return;
  source_ = source;
  polish();
  emit sourceChanged();
}

void RoundedImage::setRadius(qreal radius) {
  if (qFuzzyCompare(radius, radius_)) return;
  radius_ = radius;
  polish();
  emit radiusChanged();
}

QImage RoundedImage::picture(const QString& file, QSize size, qreal radius) {
  if (size.isEmpty()) return {};
  static QHash<QString, QImage> pictures;
  const QString key = QStringLiteral("%1|%2x%3|%4").arg(file).arg(size.width()).arg(size.height()).arg(radius);
  if (const auto kept = pictures.constFind(key); kept != pictures.cend()) return *kept;
  const QImage& image = decoded(file);
  if (image.isNull()) return {};
  // Items on screen keep their picture, since each QImage copy shares the pixel data by reference
  // count.
  if (pictures.size() >= kKeptPictures) pictures.clear();
  return pictures[key] = make(image, size, radius);
}

void RoundedImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) polish();
}

void RoundedImage::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) polish();
}

void RoundedImage::updatePolish() {
  const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Rounded up so that no part of a device pixel is lost: 30 at a ratio of 1.25 is 37.5, hence 38.
  const QSize size(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
  QImage next = picture(QQmlFile::urlToLocalFileOrQrc(source_), size, radius_ * dpr);
  // Copies of one cached picture share a cache key, so this skips the upload without comparing
  // pixels.
  if (next.cacheKey() == picture_.cacheKey()) return;
  picture_ = std::move(next);
  pictureChanged_ = true;
  update();
}

QSGNode* RoundedImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  if (picture_.isNull()) {
    delete old;
    return nullptr;
  }
  auto* node = static_cast<QSGImageNode*>(old);
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    // A new node has no texture, even when the picture itself has not changed.
    pictureChanged_ = true;
  }
  if (pictureChanged_) {
    // The node owns its texture, so setting a new one frees the one before.
    node->setTexture(window()->createTextureFromImage(picture_));
    pictureChanged_ = false;
  }
  node->setRect(boundingRect());
  return node;
}

}  // namespace tarnel
