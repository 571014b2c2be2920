// An indeterminate circular progress indicator in the primary colour.
import QtQuick
import QtQuick.Shapes
import Tarnel.Mobile

Item {
    id: root

    property real size: 36
    property real strokeWidth: 4
    property color color: Theme.scheme.primary

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.ProgressBar

    Shape {
        anchors.fill: parent
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: root.visible
        }
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: (root.size - root.strokeWidth) / 2
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 270
            }
        }
    }
}
