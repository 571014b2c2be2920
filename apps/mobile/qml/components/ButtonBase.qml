// What every button of ours shares: an optional leading icon, Enter and Space activate it, so
// does a screen reader's Press, a focus ring for the keyboard, no highlight or splash when
// pressed.
import QtQuick
import QtQuick.Controls.Basic
import Tarnel.Mobile

Button {
    id: root

    property string iconName
    property color foreground: Theme.scheme.primary
    property color fill: "transparent"
    property real radius: 12
    property real fontSize: 14
    property int fontWeight: Font.DemiBold
    property real letterSpacing: -0.2
    property bool underline: false

    readonly property color _ink: enabled ? foreground : Theme.alpha(Theme.scheme.onSurface, 0.38)

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    leftPadding: 24
    rightPadding: 24
    topPadding: 10
    bottomPadding: 10
    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    contentItem: Item {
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

    background: Rectangle {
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
}
