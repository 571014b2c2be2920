// A filled, dense text field: field fill, radius 11, no line until focused, then an accent
// line of 1.5. The label sits inside the field and floats above the text when needed.
import QtQuick
import Tarnel.Mobile

FieldInput {
    id: root

    property string label
    property string iconName
    // The field's box, behind the text.
    readonly property alias background: box

    readonly property bool _floating: activeFocus || text.length > 0 || preeditText.length > 0
    readonly property real _iconSpace: iconName !== "" ? 24 + 12 : 0

    color: enabled ? Theme.scheme.onSurface : Theme.alpha(Theme.scheme.onSurface, 0.38)
    selectionColor: Theme.alpha(Theme.superficies.accent, 0.35)
    selectedTextColor: Theme.scheme.onSurface
    font.pixelSize: 16 * Theme.escalaDeTexto
    font.letterSpacing: -0.2
    leftPadding: 14 + _iconSpace
    rightPadding: 14
    topPadding: label !== "" ? 13 + labelText.font.pixelSize * 0.75 + 4 : 13
    bottomPadding: 13 - (label !== "" ? 4 : 0)
    implicitWidth: 280
    implicitHeight: contentHeight + topPadding + bottomPadding
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter
    Accessible.name: label

    Rectangle {
        id: box
        z: -1
        anchors.fill: parent
        radius: 11
        color: Theme.superficies.fill
        opacity: root.enabled ? 1 : 0.6
        border.width: root.activeFocus ? 1.5 : 0
        border.color: Theme.superficies.accent

        Icon {
            visible: root.iconName !== ""
            name: root.iconName
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.tono.muted
        }

        Text {
            id: labelText
            objectName: "label"
            textFormat: Text.PlainText
            text: root.label
            x: root.leftPadding
            width: parent.width - root.leftPadding - root.rightPadding
            elide: Text.ElideRight
            color: root.activeFocus ? Theme.superficies.accent : Theme.tono.muted
            font.pixelSize: 16 * Theme.escalaDeTexto
            font.letterSpacing: -0.2
            transformOrigin: Item.Left
            scale: root._floating ? 0.75 : 1
            y: root._floating ? 7 : (parent.height - height) / 2
            Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
    }
}
