// A dialog offering a list of choices; a pick closes it, then `chosen(index)` reports it, so
// whatever the choice starts shows on the screen below. Opening puts the keyboard on the
// first choice; closing returns it to the control that opened the dialog (FocusKeeper).
import QtQuick
import Tarnel.Mobile

ModalDialog {
    id: root

    // [{ label, selected, color }]; color (optional) tints the label; a selected option ends
    // with a check mark.
    property var options: []
    signal chosen(int index)

    dialogWidth: 320
    topPadding: 8
    bottomPadding: 12
    leftPadding: 0
    rightPadding: 0
    titleBottomPadding: 8
    contentSpacing: 0

    onOpenedChanged: if (opened && choices.count > 0) choices.itemAt(0).forceActiveFocus(Qt.TabFocusReason)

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
