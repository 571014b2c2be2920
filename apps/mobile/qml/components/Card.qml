// A card: surface colour, radius 14, no elevation and no margin. Children stack in a column.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: root

    default property alias content: column.data
    property real padding: 16
    property alias spacing: column.spacing

    color: Theme.superficies.surface
    radius: 14
    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: root.padding
        spacing: 12
    }
}
