// The one visual design of the app in its two brightnesses: surface colours, the colours with
// a meaning, the generated colour scheme, and the user's text scale. QML reads all of it from
// the `Theme` singleton; a change of the platform's light/dark choice blends over 200 ms.
#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnel {

class PlatformSettings;

// Blends two colours channel by channel (alpha included) at t in [0, 1].
QColor lerpColor(const QColor& a, const QColor& b, double t);

// Surface colours of one brightness: page, cards, fields, bars, dialogs.
class Superficies {
  Q_GADGET
  QML_VALUE_TYPE(superficies)
  Q_PROPERTY(QColor page MEMBER page)
  Q_PROPERTY(QColor surface MEMBER surface)
  Q_PROPERTY(QColor fill MEMBER fill)
  Q_PROPERTY(QColor navBar MEMBER navBar)
  Q_PROPERTY(QColor foreground MEMBER foreground)
  Q_PROPERTY(QColor accent MEMBER accent)

 public:
  static Superficies oscuras();
  static Superficies claras();
  Superficies lerp(const Superficies& other, double t) const;
  bool operator==(const Superficies&) const = default;

  QColor page, surface, fill, navBar, foreground, accent;
};

// The nine colours with a meaning. A default-constructed set is the dark one: it is what
// `tono` gives where no theme says otherwise.
class TarnelColors {
  Q_GADGET
  QML_VALUE_TYPE(tarnelColors)
  Q_PROPERTY(QColor muted MEMBER muted)
  Q_PROPERTY(QColor success MEMBER success)
  Q_PROPERTY(QColor pending MEMBER pending)
  Q_PROPERTY(QColor caution MEMBER caution)
  Q_PROPERTY(QColor danger MEMBER danger)
  Q_PROPERTY(QColor info MEMBER info)
  Q_PROPERTY(QColor tile MEMBER tile)
  Q_PROPERTY(QColor tileBorder MEMBER tileBorder)
  Q_PROPERTY(QColor offline MEMBER offline)

 public:
  static TarnelColors dark();
  static TarnelColors light();
  TarnelColors lerp(const TarnelColors& other, double t) const;
  bool operator==(const TarnelColors&) const = default;

  QColor muted = QColor::fromRgba(0xFF8B98A5);
  QColor success = QColor::fromRgba(0xFF2ECC71);
  QColor pending = QColor::fromRgba(0xFFF1C40F);
  QColor caution = QColor::fromRgba(0xFFF39C12);
  QColor danger = QColor::fromRgba(0xFFFF7B72);
  QColor info = QColor::fromRgba(0xFF5DADE2);
  QColor tile = QColor::fromRgba(0xFF10161A);
  QColor tileBorder = QColor::fromRgba(0xFF27313A);
  QColor offline = QColor::fromRgba(0xFF6B7681);
};

// Everything the screens take from the theme for one brightness.
struct Tema {
  bool dark = true;
  Superficies superficies;
  TarnelColors tono;
  QHash<QString, QColor> scheme;  // Material 3 roles by name ("primary", "onSurface", ...)

  Tema lerp(const Tema& other, double t) const;
};

// The theme of one brightness: the generated scheme with its surface replaced by ours.
Tema construirTema(bool dark);

namespace detail {
// How many lines a text may take at text scale `escala`.
int lineasSegunEscala(double escala, int base, int maximo);
// The fixed-pitch face for commands and values: the platform's own where it is installed
// (Windows and macOS do not resolve the generic "monospace"), else its fixed system font.
QString familiaMonoespaciada();
}  // namespace detail

class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(tarnel::Superficies superficies READ superficies NOTIFY changed)
  Q_PROPERTY(tarnel::TarnelColors tono READ tono NOTIFY changed)
  Q_PROPERTY(QQmlPropertyMap* scheme READ scheme CONSTANT)
  Q_PROPERTY(double escalaDeTexto READ escalaDeTexto NOTIFY changed)
  Q_PROPERTY(QString familiaMonoespaciada READ familiaMonoespaciada CONSTANT)

 public:
  static constexpr int kBlendMs = 200;

  // The process-wide theme; QML's `Theme` is this object.
  static Theme* instance();
  static Theme* create(QQmlEngine*, QJSEngine*);

  // Follows the platform's light/dark choice and text scale from now on. The first values
  // are taken at once; later brightness changes blend.
  void follow(PlatformSettings* platform);

  // Brightness change; blends unless `animate` is false.
  void setDark(bool dark, bool animate = true);
  void setTextScale(double scale);
  void setBlendDuration(int ms);  // tests shorten the blend

  bool dark() const { return target_.dark; }
  const Superficies& superficies() const { return current_.superficies; }
  const TarnelColors& tono() const { return current_.tono; }
  QQmlPropertyMap* scheme() const { return scheme_; }
  QColor schemeColor(const QString& role) const { return current_.scheme.value(role); }
  double escalaDeTexto() const { return textScale_; }
  QString familiaMonoespaciada() const;
  // Lines a text may take at the text scale `escala`; QML passes `Theme.escalaDeTexto`, so
  // that bindings follow the scale.
  Q_INVOKABLE int lineasSegunEscala(double escala, int base = 1, int maximo = 3) const;
  // `color` with its alpha replaced by `alpha` (0 to 1).
  Q_INVOKABLE QColor alpha(const QColor& color, double alpha) const;

 signals:
  void changed();

 private slots:
  void fromPlatform();

 private:
  Theme();
  void show(const Tema& tema);

  Tema from_;
  Tema target_;
  Tema current_;
  QQmlPropertyMap* scheme_;
  QVariantAnimation blend_;
  double textScale_ = 1.0;
  QPointer<PlatformSettings> platform_;
};

}  // namespace tarnel
