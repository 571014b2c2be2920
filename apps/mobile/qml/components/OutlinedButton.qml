// The secondary button: full width, at least 48 high, field fill without an outline, radius 12.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

ButtonBase {
    fill: Theme.superficies.fill
    fontSize: 16
    fontWeight: Font.DemiBold
    letterSpacing: -0.3
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    Layout.fillWidth: true
}
