// A list row: leading icon, title and optional subtitle, and whatever `trailing` holds.
// Padding 16 across and at least 10 down; pressing shows no highlight. One item for screen
// readers, named by its texts, pressed by their Press; a row that shows a check mark says so
// with `markable` and `marked` (checkable and checked).
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Pressable {
    id: root

    property string iconName
    property string title
    property string subtitle
    property color iconColor: Theme.tono.muted
    property color titleColor: Theme.scheme.onSurface
    default property alias trailing: trailingRow.data
    property bool markable: false
    property bool marked: false
    // What screen readers call the row: a button unless it is something else (a check box).
    property int readerRole: Accessible.Button
    property real leftPadding: 16
    property real rightPadding: 16
    property real topPadding: 10
    property real bottomPadding: 10

    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(48, content.implicitHeight + topPadding + bottomPadding)
    Layout.fillWidth: true
    Accessible.role: readerRole
    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title

    Rectangle {
        anchors.fill: parent
        color: root.enabled && root.hovered ? Theme.alpha(Theme.scheme.onSurface, 0.05) : "transparent"
        radius: 4
        FocusRing {
            anchors.margins: 1  // inside the row: the card clips what lies beyond it
            shownFor: root.visualFocus
            radius: 4
        }
    }

    RowLayout {
        id: content
        x: root.leftPadding
        y: root.topPadding
        width: Math.max(0, root.width - root.leftPadding - root.rightPadding)
        height: Math.max(0, root.height - root.topPadding - root.bottomPadding)
        spacing: 16
        Icon {
            visible: root.iconName !== ""
            name: root.iconName
            color: root.enabled ? root.iconColor : Theme.alpha(root.iconColor, 0.38)
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            AppText {
                text: root.title
                textStyle: AppText.BodyLarge
                color: root.titleColor
                opacity: root.enabled ? 1 : 0.38
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            AppText {
                visible: root.subtitle !== ""
                text: root.subtitle
                textStyle: AppText.BodySmall
                color: Theme.tono.muted
                opacity: root.enabled ? 1 : 0.38
                Layout.fillWidth: true
                Accessible.ignored: true
            }
        }
        RowLayout {
            id: trailingRow
            spacing: 8
        }
    }
}
