// What every pressable control of ours shares, whatever it looks like: a click, Enter, Space
// on release and a screen reader's Press activate it; a click focuses it without the ring,
// the keyboard's focus with it. Plain Qt Quick items: the screens load no control library.
// The pointer area lies under what the control draws, so a child that handles the pointer
// itself (a switch in a row) keeps it.
import QtQuick
import Tarnel.Mobile

Item {
    id: root

    readonly property bool hovered: pointer.containsMouse
    readonly property bool pressed: pointer.pressed
    // How focus came, read by FocusKeeper; the ring shows only for the keyboard.
    readonly property int focusReason: FocusReason.reason
    readonly property bool visualFocus: FocusReason.byKeyboard
    // Space clicks when it is let go, as it does on every desktop button.
    property bool _spaceDown: false

    signal clicked()

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: if (enabled) clicked()

    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Space) return;
        event.accepted = true;
        _spaceDown = true;
    }
    Keys.onReleased: (event) => {
        if (event.key !== Qt.Key_Space || event.isAutoRepeat || !_spaceDown) return;
        event.accepted = true;
        _spaceDown = false;
        if (enabled) clicked();
    }
    onActiveFocusChanged: if (!activeFocus) _spaceDown = false

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        // A control that Tab passes by (a switch inside its row) leaves focus where it is.
        onPressed: if (root.activeFocusOnTab) root.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: root.clicked()
    }
}
