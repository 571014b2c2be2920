// A dialog offering a list of choices; a pick closes it, then `chosen(index)` reports it, so
// whatever the choice starts shows on the screen below. Opening puts the keyboard on the
// first choice; closing returns it to the control that opened the dialog (FocusKeeper).
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as TT
import Tarnel.Mobile

Dialog {
    id: root

    // [{ label, selected, color }]; color (optional) tints the label; a selected option ends
    // with a check mark.
    property var options: []
    signal chosen(int index)

    modal: true
    focus: true
    parent: TT.Overlay.overlay
    anchors.centerIn: TT.Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 320, 320)
    topPadding: 8
    bottomPadding: 12
    leftPadding: 0
    rightPadding: 0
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
        bottomPadding: 8
    }

    onOpened: if (choices.count > 0) choices.itemAt(0).forceActiveFocus(Qt.TabFocusReason)

    ColumnLayout {
        width: root.availableWidth
        spacing: 0
        Repeater {
            id: choices
            model: root.options
            ListRow {
                required property var modelData
                required property int index
                objectName: "option" + index
                title: modelData.label
                titleColor: modelData.color !== undefined ? modelData.color : Theme.scheme.onSurface
                leftPadding: 24
                rightPadding: 24
                // The check mark is drawn only; screen readers hear the state.
                markable: modelData.selected !== undefined
                marked: modelData.selected === true
                Icon {
                    objectName: "selectedMark"
                    visible: modelData.selected === true
                    name: "check"
                    color: Theme.scheme.primary
                }
                onClicked: {
                    root.close();
                    root.chosen(index);
                }
            }
        }
    }
}
