// The transient message: floats above the content at the bottom, field fill, foreground
// text, radius 12. `show(text)` replaces what is shown; it hides after `duration`.
import QtQuick
import QtQuick.Controls.Basic
import Tarnel.Mobile

Rectangle {
    id: root

    property int duration: 4000
    property string text

    function show(message) {
        text = message;
        shown = true;
        timer.restart();
    }

    property bool shown: false

    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    color: Theme.superficies.fill
    radius: 12
    implicitHeight: Math.max(48, label.implicitHeight + 28)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    AppText {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        text: root.text
        color: Theme.superficies.foreground
        lineasBase: 2
    }

    Timer {
        id: timer
        interval: root.duration
        onTriggered: root.shown = false
    }
}
