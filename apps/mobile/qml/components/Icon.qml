// One icon of the app's icon table, drawn from the Material icon fonts.
import QtQuick
import Tarnel.Mobile

Text {
    property string name
    property real size: 24

    text: Icons.glyph(name)
    textFormat: Text.PlainText
    font.family: Icons.family(name)
    font.pixelSize: size
    color: Theme.scheme.onSurface
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    Accessible.ignored: true
}
