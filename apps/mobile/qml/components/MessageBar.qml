// The transient message: floats above the content at the bottom, field fill, foreground
// text, radius 12. What is shown and for how long is the home controller's toast queue.
// Screen readers hear each message once, when it appears.
import QtQuick
import Tarnel.Mobile

Rectangle {
    id: root

    property string text
    property bool shown: false

    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    color: Theme.superficies.fill
    radius: 12
    implicitHeight: Math.max(48, label.item ? label.item.implicitHeight + 28 : 0)
    Accessible.role: Accessible.AlertMessage
    // Set once per message shown (not bound): the text and `shown` change one after the other.
    readonly property string _announcement: shown ? text : ""
    on_AnnouncementChanged: Qt.callLater(root._announce)
    function _announce() {
        if (Accessible.name !== _announcement)
            Accessible.name = _announcement;
    }

    // The text exists only while shown: an idle bar costs no font set-up at start-up.
    Loader {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        active: root.visible
        sourceComponent: AppText {
            verticalAlignment: Text.AlignVCenter
            text: root.text
            color: Theme.superficies.foreground
            lineasBase: 2
            Accessible.ignored: true
        }
    }
}
