// The bottom navigation bar of narrow windows: items of equal width, selected in the accent
// colour, the others muted, labels of size 10.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: root

    // [{ label, icon, objectName, toolTip }]
    property var destinations: []
    property int currentIndex: 0
    signal selected(int index)

    implicitHeight: 64
    color: Theme.superficies.navBar
    Accessible.role: Accessible.PageTabList
    Accessible.name: L.t("Menú")

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: root.destinations
            NavDestination {
                required property var modelData
                required property int index
                objectName: modelData.objectName || ""
                text: modelData.label
                iconName: modelData.icon
                toolTip: modelData.toolTip || ""
                checked: index === root.currentIndex
                labelSize: 10
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                onClicked: root.selected(index)
            }
        }
    }
}
