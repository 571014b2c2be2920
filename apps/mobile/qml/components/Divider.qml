// A divider line in the panel border colour; horizontal unless `vertical`.
import QtQuick
import Tarnel.Mobile

Rectangle {
    property bool vertical: false
    property real thickness: 0.5

    color: Theme.tono.tileBorder
    implicitWidth: vertical ? thickness : 0
    implicitHeight: vertical ? 0 : thickness
}
