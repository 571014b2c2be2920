// An indeterminate circular progress indicator in the primary colour: a three-quarter arc
// that turns. Painted once on a canvas (no extra module to load at start-up). `label` says to
// screen readers what is in progress.
import QtQuick
import Tarnel.Mobile

Item {
    id: root

    property real size: 36
    property real strokeWidth: 4
    property color color: Theme.scheme.primary
    property string label

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.ProgressBar
    Accessible.name: label

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.strokeStyle = root.color;
            ctx.lineWidth = root.strokeWidth;
            ctx.lineCap = "round";
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - root.strokeWidth) / 2,
                    -Math.PI / 2, Math.PI);
            ctx.stroke();
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: root.visible
        }
    }
    onColorChanged: arc.requestPaint()
}
