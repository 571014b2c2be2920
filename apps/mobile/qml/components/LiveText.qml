// Text whose changes are announced to screen readers, as far as Qt 6.4 allows: for status
// lines that change while the user is elsewhere on the screen.
import QtQuick
import Tarnel.Mobile

AppText {
    id: root

    Accessible.name: text
    onTextChanged: Announcer.announce(root)
}
