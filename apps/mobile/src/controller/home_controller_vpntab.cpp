// What the VPN tab shows: the headline and its dot, the main button, the diagnostic chips.
#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "devices/mesh_device.h"

namespace tarnel {

namespace {

// Label and value arrive ready for display; icon and tone are read as Latin-1 and must stay ASCII.
QVariantMap chip(const QString& label, const QString& value, const char* icon, const char* tone) {
  return {{QStringLiteral("label"), label},
          {QStringLiteral("value"), value},
          {QStringLiteral("icon"), QLatin1String(icon)},
          {QStringLiteral("tone"), QLatin1String(tone)}};
}

}  // namespace

QString MeshHomePageState::headline() const {
  // Comes first because the connection flags may still describe the old network. tunnelReady_ goes
  // before vpnConnected_, since a ready tunnel is also a connected one.
  if (switchingNetwork_) return L::t(QStringLiteral("Cambiando de red"));
  if (tunnelReady_) return L::t(QStringLiteral("Conectado"));
  if (vpnConnected_) return L::t(QStringLiteral("Preparando túnel"));
  return L::t(QStringLiteral("Desconectado"));
}

QString MeshHomePageState::tunnelTone() const {
  return tunnelReady_ ? QStringLiteral("success") : QStringLiteral("pending");
}

QVariantMap MeshHomePageState::mainButton() const {
  // Consent is needed to connect, not to disconnect: when idle and connected without consent, the
  // button stays enabled.
  const bool enabled = !busy_ && (vpnConnected_ || consentAccepted_);
  return {{QStringLiteral("label"),
           vpnConnected_ ? L::t(QStringLiteral("Desconectar")) : L::t(QStringLiteral("Conectar"))},
          {QStringLiteral("icon"),
           vpnConnected_ ? QStringLiteral("power_settings_new") : QStringLiteral("vpn_lock")},
          {QStringLiteral("enabled"), enabled}};
}

// Tests the same map the page shows, so a press that arrives after the button was disabled does
// nothing. The command's task is left to run on its own.
void MeshHomePageState::mainButtonNow() {
  if (!mainButton().value(QStringLiteral("enabled")).toBool()) return;
  if (vpnConnected_) {
    disconnectVPN();
  } else {
    connectVPN();
  }
}

// Drops the port: "host:443" gives "host". A blank setting gives "-".
QString MeshHomePageState::controlHost(const QString& setting) {
  const QString trimmed = detail::trimText(setting);
  if (trimmed.isEmpty()) return QStringLiteral("-");
  const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
  return colon < 0 ? trimmed : trimmed.left(colon);
}

QVariantList MeshHomePageState::diagnostics() const {
  // The status line as shown, so the test holds in every interface language.
  const bool engineError = detail::lowerCaseContains(statusText_, QLatin1StringView("error"));
  // Ready wins over an error, and an error over waiting; the value below follows the same order
  // and must be changed with it. With "VPN activa, error motor" the engine chip is "danger" while
  // the VPN chip stays "success", as that one looks only at vpnConnected_.
  const char* engineTone = tunnelReady_ ? "success" : engineError ? "danger" : "pending";
  const QString engineValue = tunnelReady_    ? L::t(QStringLiteral("listo"))
                              : engineError   ? L::t(QStringLiteral("error"))
                              : vpnConnected_ ? L::t(QStringLiteral("iniciando"))
                                              : L::t(QStringLiteral("pendiente"));
  return {
      chip(QStringLiteral("VPN"),
           vpnConnected_ ? L::t(QStringLiteral("activa")) : L::t(QStringLiteral("apagada")),
           "vpn_lock", vpnConnected_ ? "success" : "pending"),
      chip(L::t(QStringLiteral("Motor")), engineValue, "memory", engineTone),
      chip(QStringLiteral("Control"), controlHost(controlServerController_->text()), "dns_outlined",
           "info"),
  };
}

}  // namespace tarnel
