// One destination of the navigation rail or the bottom bar: icon over label, marked when
// selected. A tab button, so that screen readers announce a page tab, selected when it is
// the current one; their Press selects it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnel.Mobile

TabButton {
    id: root

    property string iconName
    property color selectedColor: Theme.superficies.accent
    property color unselectedColor: Theme.tono.muted
    property real labelSize: 12
    property bool pill: false  // the rail marks the selection with a pill behind the icon

    readonly property color _ink: checked ? selectedColor : unselectedColor
    // The width that shows the label on one line, whatever width the destination is given.
    readonly property real naturalWidth: Math.max(label.implicitWidth, 24) + leftPadding + rightPadding

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 6
    // Selection follows currentIndex of the bar; a click only reports.
    checkable: false
    Accessible.name: text
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: ColumnLayout {
        spacing: 4
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: root.pill ? 56 : 24
            implicitHeight: root.pill ? 32 : 24
            radius: height / 2
            color: root.pill && root.checked ? Theme.alpha(root.selectedColor, 0.16) : "transparent"
            Icon {
                anchors.centerIn: parent
                name: root.iconName
                color: root._ink
            }
        }
        Text {
            id: label
            objectName: "navLabel"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.availableWidth
            text: root.text
            color: root._ink
            horizontalAlignment: Text.AlignHCenter
            // Where even the bar's share of the width is too small, a second line before a cut.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: root.labelSize * Theme.escalaDeTexto
            font.weight: root.checked ? Font.Medium : Font.Normal
        }
    }
    background: Item {
        FocusRing {
            anchors.margins: 0
            shownFor: root.visualFocus
            radius: 12
        }
    }
}
