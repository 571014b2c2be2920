// What every button of ours shares: a text with an optional leading icon, a focus ring when
// the keyboard brought focus, a faint layer on hover and no highlight or splash when pressed.
import QtQuick
import Tarnel.Mobile

Pressable {
    id: root

    property string text
    property string iconName
    property color foreground: Theme.scheme.primary
    property color fill: "transparent"
    property real radius: 12
    property real fontSize: 14
    property int fontWeight: Font.DemiBold
    property real letterSpacing: -0.2
    property bool underline: false
    property real leftPadding: 24
    property real rightPadding: 24
    property real topPadding: 10
    property real bottomPadding: 10

    readonly property real availableWidth: Math.max(0, width - leftPadding - rightPadding)
    readonly property real implicitContentHeight: content.implicitHeight
    readonly property color _ink: enabled ? foreground : Theme.alpha(Theme.scheme.onSurface, 0.38)

    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fill
        // A faint state layer on hover; no ripple and no pressed highlight.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.foreground
            opacity: root.enabled && root.hovered ? 0.08 : 0
        }
        FocusRing {
            shownFor: root.visualFocus
            radius: root.radius
            fill: root.fill
            ink: root._ink
        }
    }

    Item {
        id: content
        x: root.leftPadding
        y: root.topPadding
        width: root.availableWidth
        height: Math.max(0, root.height - root.topPadding - root.bottomPadding)
        implicitWidth: (glyph.visible ? glyph.width + row.spacing : 0) + label.implicitWidth
        implicitHeight: Math.max(glyph.visible ? glyph.height : 0, label.implicitHeight)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon {
                id: glyph
                visible: root.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: 18
                color: root._ink
            }
            Text {
                id: label
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.availableWidth - (glyph.visible ? glyph.width + row.spacing : 0))
                text: root.text
                color: root._ink
                font.pixelSize: root.fontSize * Theme.escalaDeTexto
                font.weight: root.fontWeight
                font.letterSpacing: root.letterSpacing
                font.underline: root.underline
                elide: Text.ElideRight
            }
        }
    }
}
