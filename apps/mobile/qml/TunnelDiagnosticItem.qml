// One diagnostic chip: a box tinted with its colour holding the icon, the label and the value.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: root

    property string label
    property string value
    property string icon
    property color tint: Theme.tono.info
    property real maximumWidth: 100000

    implicitWidth: Math.min(maximumWidth, row.implicitWidth + 20)
    implicitHeight: row.implicitHeight + 12
    width: implicitWidth
    height: implicitHeight
    radius: 10
    color: Theme.alpha(tint, 0.10)
    border.width: 1
    border.color: Theme.alpha(tint, 0.45)
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6
        Icon {
            name: root.icon
            size: 16
            color: root.tint
        }
        AppText {
            text: root.label
            textStyle: AppText.BodySmall
            color: Theme.tono.muted
            wrapMode: Text.NoWrap
        }
        AppText {
            objectName: "chipValue"
            text: root.value
            textStyle: AppText.BodySmall
            font.weight: Font.Bold
            lineasBase: 1
            lineasMaximo: 2
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
        }
    }
}
