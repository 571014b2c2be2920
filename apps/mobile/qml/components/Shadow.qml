// A soft shadow under a rounded box: outlines of growing size, each faintly translucent, so
// that it darkens most under the box and fades outwards. Plain rectangles, so the software
// renderer, which has no blur, draws it the same as any other.
import QtQuick

Item {
    id: root

    property real radius: 12
    property int blur: 6        // how far it fades out beyond the box
    property real offsetY: 3    // light from above: more shadow below
    property real strength: 0.28
    property color color: "black"

    Accessible.ignored: true

    Repeater {
        model: root.blur
        Rectangle {
            required property int index
            readonly property real grow: index + 1
            x: -grow
            y: root.offsetY - grow
            width: root.width + 2 * grow
            height: root.height + 2 * grow
            radius: root.radius + grow
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.strength / root.blur)
        }
    }
}
