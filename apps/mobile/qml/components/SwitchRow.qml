// A list row with a switch at its end that does what the row does: one Tab stop and one item
// for screen readers (a check box, checked with the switch, toggled by Toggle or Press).
import QtQuick
import Tarnel.Mobile

ListRow {
    id: root

    property bool on: false
    readonly property alias switchItem: toggle
    // The new value the user asks for; the caller decides and sets `on`.
    signal switched(bool value)

    readerRole: Accessible.CheckBox
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onToggleAction: if (enabled) clicked()
    markable: true
    marked: on
    onClicked: root.switched(!root.on)

    ToggleSwitch {
        id: toggle
        checked: root.on
        activeFocusOnTab: false
        enabled: root.enabled
        Accessible.ignored: true
        onToggled: {
            root.switched(checked);
            // Toggling replaced the binding; the caller's value decides again.
            checked = Qt.binding(() => root.on);
        }
    }
}
