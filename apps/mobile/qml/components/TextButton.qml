// A plain text button: no fill, text 16 weight 500.
import QtQuick
import Tarnel.Mobile

ButtonBase {
    fontSize: 16
    fontWeight: Font.Medium
    letterSpacing: -0.2
    leftPadding: 12
    rightPadding: 12
}
