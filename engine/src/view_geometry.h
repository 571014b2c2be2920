// Native window sizes to Qt's. A Windows host is per-monitor DPI aware and sizes the view in
// physical pixels, while a QWindow's geometry is in device-independent pixels.
#pragma once

#include <QSize>
#include <cmath>

namespace tarnel::engine {

// Rounded up, so that the view covers its native container at every scale (the container
// clips what lies beyond it); the margin keeps an exact quotient from being pushed up by the
// error of a ratio like 1.1, which has no exact binary form.
inline QSize deviceIndependentSize(QSize native, qreal devicePixelRatio) {
  const auto scaled = [devicePixelRatio](int pixels) {
    return static_cast<int>(std::ceil(pixels / devicePixelRatio - 1e-6));
  };
  return {scaled(native.width()), scaled(native.height())};
}

}  // namespace tarnel::engine
