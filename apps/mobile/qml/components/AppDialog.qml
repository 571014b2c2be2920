// A modal dialog: field fill, radius 14, title, free content and a row of actions at the end,
// given in the order they are seen (and reached by Tab), left to right.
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

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        RowLayout {
            id: actionRow
            spacing: 8
        }
        Item { Layout.preferredWidth: 16 }
    }
}
