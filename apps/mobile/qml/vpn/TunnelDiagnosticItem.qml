// One diagnostic chip: a box tinted with its colour holding the icon, the label and the value.
// At most `maximumWidth` wide; the value wraps and is cut within that.
import QtQuick
import Tarnel.Mobile

Rectangle {
    id: root

    property string label
    property string value
    property string icon
    property color tint: Theme.tono.info
    property real maximumWidth: 100000

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 12
    width: implicitWidth
    height: implicitHeight
    radius: 10
    color: Theme.alpha(tint, 0.10)
    border.width: 1
    border.color: Theme.alpha(tint, 0.45)
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Icon {
            id: glyph
            name: root.icon
            size: 16
            color: root.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            id: labelText
            text: root.label
            textStyle: AppText.BodySmall
            color: Theme.tono.muted
            wrapMode: Text.NoWrap
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            objectName: "chipValue"
            text: root.value
            textStyle: AppText.BodySmall
            font.weight: Font.Bold
            lineasBase: 1
            lineasMaximo: 2
            wrapMode: Text.WrapAnywhere
            Accessible.ignored: true
            width: Math.max(0, Math.min(implicitWidth,
                                        root.maximumWidth - 20 - glyph.width - labelText.width - 2 * row.spacing))
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
