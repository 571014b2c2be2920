// An image scaled to cover its box, with rounded corners. Drawn on a canvas: the software
// renderer has no shader effects to mask with.
import QtQuick

Canvas {
    id: root

    property url source
    property real radius: 7

    implicitWidth: 30
    implicitHeight: 30
    Accessible.ignored: true

    onSourceChanged: loadImage(source)
    Component.onCompleted: loadImage(source)
    onImageLoaded: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        if (!isImageLoaded(source))
            return;
        const r = Math.min(radius, width / 2, height / 2);
        ctx.beginPath();
        ctx.roundedRect(0, 0, width, height, r, r);
        ctx.clip();
        ctx.drawImage(source, 0, 0, width, height);
    }
}
