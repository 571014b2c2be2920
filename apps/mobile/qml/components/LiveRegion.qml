// A part of the screen whose changes screen readers announce, such as the tunnel's state. Its
// accessible name is `announcement`, set once per change: texts that change together (a
// headline and its status line) make one announcement, not one per text.
import QtQuick
import QtQuick.Layouts

ColumnLayout {
    id: root

    property string announcement

    Accessible.role: Accessible.StatusBar
    onAnnouncementChanged: Qt.callLater(root._announce)
    Component.onCompleted: _announce()

    function _announce() {
        if (Accessible.name !== announcement)
            Accessible.name = announcement;
    }
}
