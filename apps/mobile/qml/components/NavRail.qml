// The navigation rail at the left edge of wide windows: every destination with its label in
// full, the selected one marked. At least 80 wide; wider when a label needs it.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: root

    // [{ label, icon, objectName, toolTip }]
    property var destinations: []
    property int currentIndex: 0
    signal selected(int index)

    // Every destination as wide as the widest label needs, so that none is cut.
    readonly property real destinationWidth: {
        let widest = 72;
        for (let i = 0; i < destinationRepeater.count; ++i) {
            const item = destinationRepeater.itemAt(i);
            if (item)
                widest = Math.max(widest, Math.ceil(item.naturalWidth));
        }
        return widest;
    }

    implicitWidth: destinationWidth + 8
    color: Theme.superficies.page
    Accessible.role: Accessible.PageTabList
    Accessible.name: L.t("Menú")

    ColumnLayout {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        spacing: 12
        Repeater {
            id: destinationRepeater
            model: root.destinations
            NavDestination {
                required property var modelData
                required property int index
                objectName: modelData.objectName || ""
                text: modelData.label
                iconName: modelData.icon
                toolTip: modelData.toolTip || ""
                checked: index === root.currentIndex
                pill: true
                selectedColor: Theme.superficies.accent
                Layout.preferredWidth: root.destinationWidth
                onClicked: root.selected(index)
            }
        }
    }
}
