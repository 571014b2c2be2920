// One line of the data declaration: an icon set 2 lower to meet the first line of text, a
// gap of 10, the text wrapping in the rest; 10 of space after it.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

RowLayout {
    id: root

    property string lineIcon
    property string lineText

    spacing: 10
    Layout.fillWidth: true
    Layout.bottomMargin: 10

    Icon {
        name: root.lineIcon
        size: 16
        color: Theme.tono.muted
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
    }
    AppText {
        text: root.lineText
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
    }
}
