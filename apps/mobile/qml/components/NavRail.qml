// The navigation rail at the left edge of wide windows: every destination with its label,
// the selected one marked.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: root

    // [{ label, icon, objectName }]
    property var destinations: []
    property int currentIndex: 0
    signal selected(int index)

    implicitWidth: 80
    color: Theme.superficies.page
    Accessible.role: Accessible.PageTabList
    Accessible.name: L.t("Menú")

    ColumnLayout {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        spacing: 12
        Repeater {
            model: root.destinations
            NavDestination {
                required property var modelData
                required property int index
                objectName: modelData.objectName || ""
                text: modelData.label
                iconName: modelData.icon
                checked: index === root.currentIndex
                pill: true
                selectedColor: Theme.superficies.accent
                Layout.preferredWidth: 72
                onClicked: root.selected(index)
            }
        }
    }
}
