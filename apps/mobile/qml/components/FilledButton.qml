// The emphasised button: primary fill, radius 12.
import QtQuick
import Tarnel.Mobile

ButtonBase {
    foreground: Theme.scheme.onPrimary
    fill: enabled ? Theme.scheme.primary : Theme.alpha(Theme.scheme.onSurface, 0.12)
}
