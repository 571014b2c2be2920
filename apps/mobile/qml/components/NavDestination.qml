// One destination of the navigation rail or the bottom bar: icon over label, marked when
// selected, with an optional tooltip. Screen readers find a page tab, selected when it is the
// current one; their Press selects it.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Pressable {
    id: root

    property string text
    property string iconName
    // Selection follows currentIndex of the bar; a click only reports.
    property bool checked: false
    property color selectedColor: Theme.superficies.accent
    property color unselectedColor: Theme.tono.muted
    property real labelSize: 12
    property bool pill: false  // the rail marks the selection with a pill behind the icon
    property string toolTip

    readonly property real padding: 6
    readonly property real availableWidth: Math.max(0, width - 2 * padding)
    readonly property color _ink: checked ? selectedColor : unselectedColor
    // The width that shows the label on one line, whatever width the destination is given.
    readonly property real naturalWidth: Math.max(label.implicitWidth, 24) + 2 * padding

    implicitWidth: content.implicitWidth + 2 * padding
    implicitHeight: content.implicitHeight + 2 * padding
    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.checked: checked
    Accessible.description: toolTip

    FocusRing {
        anchors.margins: 0
        shownFor: root.visualFocus
        radius: 12
    }

    ColumnLayout {
        id: content
        x: root.padding
        y: root.padding
        width: root.availableWidth
        height: Math.max(0, root.height - 2 * root.padding)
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
            textFormat: Text.PlainText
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

    Tooltip {
        text: root.toolTip
        shown: root.hovered || root.visualFocus
        pressed: root.pressed
    }
}
