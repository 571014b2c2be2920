// The keyboard focus indicator of a control: a ring in the accent colour just outside it,
// which stands out from the page and the cards, and on a filled control a second ring inside
// in the control's ink, which stands out from the fill. Each reaches 3:1 in both themes.
import QtQuick
import Tarnel.Mobile

Item {
    id: root
    objectName: "focusRing"

    property bool shownFor: false
    property real radius: 12
    // The control's fill and the colour drawn on it; no inner ring without a fill.
    property color fill: "transparent"
    property color ink: Theme.scheme.onSurface
    readonly property color outerColor: Theme.superficies.accent
    readonly property bool inner: fill.a > 0.5

    anchors.fill: parent
    anchors.margins: -3
    visible: shownFor

    // Made only while it shows: most controls never have the keyboard's focus.
    Loader {
        anchors.fill: parent
        active: root.shownFor
        sourceComponent: Rectangle {
            radius: root.radius + 3
            color: "transparent"
            border.width: 2
            border.color: root.outerColor
            Rectangle {
                visible: root.inner
                anchors.fill: parent
                anchors.margins: 5
                radius: Math.max(0, root.radius - 2)
                color: "transparent"
                border.width: 2
                border.color: root.ink
            }
        }
    }
}
