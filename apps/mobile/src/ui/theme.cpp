/*
 * Builds the dark and light themes and moves the colours QML sees from one to the other. follow()
 * reads dark mode and text scale from the platform settings, at once and again on their change
 * signal. setDark() builds the target theme and either shows it directly or starts blend_, whose
 * steps pass a mixture of from_ and target_ to show(). show() records that mixture in current_, so
 * a blend that is interrupted can continue from the colours on screen.
 */
#include "ui/theme.h"

#include <QFontDatabase>
#include <QJSEngine>
#include <QQmlPropertyMap>
#include <algorithm>
#include <cmath>

#include "ui/color_scheme_table.h"
#include "tarnel/application.h"

namespace tarnel {

namespace {

QColor argb(QRgb value) { return QColor::fromRgba(value); }

int lerpChannel(int a, int b, double t) {
  // The cast drops the fraction: from 22 to 255 at 0.5 gives 138.5, stored as 138. The clamp
  // covers a t outside 0 to 1.
  return std::clamp(static_cast<int>(a + (b - a) * t), 0, 255);
}

}  // namespace

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

Superficies Superficies::oscuras() {
  // The values go by position: page, surface, fill, navBar, foreground, accent. claras() and
  // lerp() must keep the same order.
  return {argb(0xFF0B0F12), argb(0xFF161B20), argb(0xFF1D242A),
          argb(0xFF11171C), argb(0xFFF3F7F8), argb(0xFF74F2DF)};
}

Superficies Superficies::claras() {
  return {argb(0xFFF4F7F7), argb(0xFFFFFFFF), argb(0xFFEEF3F3),
          argb(0xFFFFFFFF), argb(0xFF0D1114), argb(0xFF0B6B63)};
}

Superficies Superficies::lerp(const Superficies& o, double t) const {
  return {lerpColor(page, o.page, t),       lerpColor(surface, o.surface, t),
          lerpColor(fill, o.fill, t),       lerpColor(navBar, o.navBar, t),
          lerpColor(foreground, o.foreground, t), lerpColor(accent, o.accent, t)};
}

// The dark palette is the type's default values, so changing a default there changes the dark
// theme.
TarnelColors TarnelColors::dark() { return {}; }

TarnelColors TarnelColors::light() {
  return {argb(0xFF586267), argb(0xFF1A7A42), argb(0xFF8A6D0B),
          argb(0xFF9C5A08), argb(0xFFC0392B), argb(0xFF1A6FA3),
          argb(0xFFEEF3F3), argb(0xFFD2DCDB), argb(0xFF8A9499)};
}

TarnelColors TarnelColors::lerp(const TarnelColors& o, double t) const {
  return {lerpColor(muted, o.muted, t),     lerpColor(success, o.success, t),
          lerpColor(pending, o.pending, t), lerpColor(caution, o.caution, t),
          lerpColor(danger, o.danger, t),   lerpColor(info, o.info, t),
          lerpColor(tile, o.tile, t),       lerpColor(tileBorder, o.tileBorder, t),
          lerpColor(offline, o.offline, t)};
}

Tema Tema::lerp(const Tema& o, double t) const {
  // The dark flag cannot be mixed: it keeps the starting theme's value until t reaches 1.
  Tema out{t < 1.0 ? dark : o.dark, superficies.lerp(o.superficies, t), tono.lerp(o.tono, t), {}};
  // Walks the roles of this theme only. Both sides need the same role names, which construirTema()
  // ensures by filling them from one table.
  for (auto it = scheme.cbegin(); it != scheme.cend(); ++it)
    out.scheme.insert(it.key(), lerpColor(it.value(), o.scheme.value(it.key()), t));
  return out;
}

Tema construirTema(bool dark) {
  Tema tema{dark, dark ? Superficies::oscuras() : Superficies::claras(),
            dark ? TarnelColors::dark() : TarnelColors::light(), {}};
  for (const auto& role : generated::kSchemeRoles)
    tema.scheme.insert(QString::fromLatin1(role.name), argb(dark ? role.dark : role.light));
  // Must follow the loop, so that this value replaces any "surface" role from the table.
  tema.scheme.insert(QStringLiteral("surface"), tema.superficies.surface);
  return tema;
}

namespace detail {

// With base 2 and maximo 4, a scale of 1.0 gives 2 lines, 1.25 gives 3 and 1.6 gives 4. The middle
// step is not limited by maximo.
int lineasSegunEscala(double escala, int base, int maximo) {
  if (escala >= 1.6) return maximo;
  if (escala >= 1.25) return base + 1;
  return base;
}

QString familiaMonoespaciada() {
  static const char* const kPreferred[] = {
#if defined(Q_OS_WIN)
      "Cascadia Mono", "Consolas",
#elif defined(Q_OS_MACOS)
      "SF Mono", "Menlo",
#else
      "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono",
#endif
  };
  for (const char* family : kPreferred) {
    const QString name = QString::fromLatin1(family);
    if (QFontDatabase::hasFamily(name) && QFontDatabase::isFixedPitch(name)) return name;
  }
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace detail

Theme::Theme()
    : from_(construirTema(true)), target_(from_), current_(from_),
      scheme_(new QQmlPropertyMap(this)) {
  // Fills the property map with the dark theme, so the roles exist before any setting is read.
  show(current_);
  blend_.setStartValue(0.0);
  blend_.setEndValue(1.0);
  blend_.setDuration(kBlendMs);
  connect(&blend_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& t) {
            // Also emitted when the duration is changed while no blend runs.
            if (blend_.state() == QAbstractAnimation::Running) show(from_.lerp(target_, t.toDouble()));
          });
  // The last value of a blend is the target itself, not a rounded mixture.
  connect(&blend_, &QVariantAnimation::finished, this, [this] { show(target_); });
}

Theme* Theme::instance() {
  static Theme* theme = new Theme;
  return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
  Theme* theme = instance();
  QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
  return theme;
}

void Theme::follow(PlatformSettings* platform) {
  if (platform_) disconnect(platform_, nullptr, this, nullptr);
  platform_ = platform;
  // Null ends the following and leaves the last theme and text scale in place.
  if (!platform) return;
  // The first reading is shown without a blend; the platform's state is a starting point here, not
  // a change.
  setDark(platform->dark(), false);
  setTextScale(platform->textScale());
  // By name: the settings' meta-object lives in the engine, which tests do not link.
  connect(platform, SIGNAL(changed()), this, SLOT(fromPlatform()));
}

void Theme::fromPlatform() {
  setDark(platform_->dark());
  setTextScale(platform_->textScale());
}

void Theme::setDark(bool dark, bool animate) {
  // Compared with the target, not with what is shown, so repeating a request during a blend does
  // not restart it.
  if (dark == target_.dark) return;
  blend_.stop();
  // If dark mode flips back halfway, the new blend starts from the mixture on screen and the
  // colours do not jump.
  from_ = current_;
  target_ = construirTema(dark);
  if (animate && blend_.duration() > 0) {
    blend_.start();
  } else {
    show(target_);
  }
}

void Theme::setTextScale(double scale) {
  // The scale a font of 16 gets, divided by 16: the platform's factor is linear.
  const double escala = (16.0 * scale) / 16.0;
  // Written as a negation so that NaN is refused along with zero and negative scales.
  if (escala == textScale_ || !(escala > 0)) return;
  textScale_ = escala;
  emit changed();
}

void Theme::setBlendDuration(int ms) { blend_.setDuration(ms); }

int Theme::lineasSegunEscala(double escala, int base, int maximo) const {
  return detail::lineasSegunEscala(escala, base, maximo);
}

QColor Theme::alpha(const QColor& color, double alpha) const {
  QColor out = color;
  out.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return out;
}

void Theme::show(const Tema& tema) {
  current_ = tema;
  for (auto it = tema.scheme.cbegin(); it != tema.scheme.cend(); ++it)
    scheme_->insert(it.key(), it.value());
  // Sent after the whole map is filled, so listeners find every role of the new theme in place.
  emit changed();
}

QString Theme::familiaMonoespaciada() const {
  // Looked up once, on the first call, and kept for the life of the process.
  static const QString family = detail::familiaMonoespaciada();
  return family;
}

}  // namespace tarnel
