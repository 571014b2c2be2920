// The platform's light/dark choice, text scale and locale as the application sees them.
// Linux reads the desktop portal's appearance settings (light when there is no portal) without
// waiting for them: they apply as they arrive, and a slow portal never holds up the first frame;
// Windows the user's registry values, re-read when the host passes on WM_SETTINGCHANGE.
// TARNEL_COLOR_SCHEME (dark|light), TARNEL_TEXT_SCALE and TARNEL_LOCALE override the
// system's values, for screenshots and tests.
#pragma once

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <optional>

#include "tarnel/application.h"

namespace tarnel::engine {

class SystemPlatformSettings final : public PlatformSettings {
  Q_OBJECT

 public:
  explicit SystemPlatformSettings(QObject* parent = nullptr);

  bool dark() const override { return dark_; }
  double textScale() const override { return textScale_; }
  QString localeName() const override { return localeName_; }

  // Reads the system's values again (Windows: on WM_SETTINGCHANGE).
  void refresh();
  // Takes the portal's answers that have already arrived (the engine asks just before the
  // first screen is built, so that it usually starts in the right colours).
  void takeArrivedAnswers();

 private slots:
  // The desktop portal's SettingChanged signal.
  void portalSettingChanged(const QDBusMessage& message);

 private:
  struct Values {
    bool dark = false;
    double textScale = 1.0;
    QString localeName;
  };
  Values readSystem() const;
  void apply(Values values);

  // The portal's answers still to come (Linux).
  std::optional<QDBusPendingCall> schemeCall_;
  std::optional<QDBusPendingCall> scaleCall_;

  std::optional<bool> darkOverride_;
  std::optional<double> textScaleOverride_;
  QString localeOverride_;

  bool dark_ = false;
  double textScale_ = 1.0;
  QString localeName_;
};

}  // namespace tarnel::engine
