// A modal dialog: field fill, radius 14, title, free content and its actions at the end, in
// the order they are seen and reached by Tab.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as TT
import Tarnel.Mobile

Dialog {
    id: root

    default property alias content: body.data
    property alias actions: actionRow.data

    modal: true
    focus: true
    parent: TT.Overlay.overlay
    anchors.centerIn: TT.Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 400, 400)
    padding: 24
    topPadding: 24

    background: Rectangle {
        color: Theme.superficies.fill
        radius: 14
    }
    TT.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.45) }

    header: AppText {
        visible: root.title !== ""
        text: root.title
        textStyle: AppText.TitleLarge
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
    }

    ColumnLayout {
        id: body
        width: root.availableWidth
        spacing: 12
    }

    // The actions in the order given, together at the end: the emphasised one goes last.
    footer: Item {
        implicitHeight: actionRow.implicitHeight + 16
        RowLayout {
            id: actionRow
            objectName: "dialogActions"
            spacing: 8
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.rightMargin: 16
        }
    }
}
