// An indeterminate linear progress indicator: a bar sliding along a faint track. `label` says
// to screen readers what is in progress.
import QtQuick
import Tarnel.Mobile

Rectangle {
    id: root

    property string label

    implicitHeight: 4
    radius: 2
    clip: true
    color: Theme.alpha(Theme.scheme.primary, 0.2)
    Accessible.role: Accessible.ProgressBar
    Accessible.name: label

    Rectangle {
        id: bar
        width: root.width * 0.35
        height: root.height
        radius: root.radius
        color: Theme.scheme.primary
        NumberAnimation on x {
            from: -bar.width
            to: root.width
            duration: 1200
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
