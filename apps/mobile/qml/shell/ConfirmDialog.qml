// A question of the home controller with two buttons; the answer goes back with its id.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

AppDialog {
    id: dialog
    objectName: "confirmDialog"
    required property QmlDialogs dialogs
    property int requestId
    property string text
    property string cancelLabel
    property string confirmLabel
    property bool destructive
    property int answer: 2

    AppText { text: dialog.text; color: Theme.tono.muted; Layout.fillWidth: true }
    actions: [
        TextButton {
            id: cancel
            objectName: "confirmDialogCancel"
            text: dialog.cancelLabel
            onClicked: { dialog.answer = 0; dialog.close(); }
        },
        TextButton {
            objectName: "confirmDialogConfirm"
            text: dialog.confirmLabel
            // A plain question confirms with the filled button; a destructive one in danger.
            foreground: dialog.destructive ? Theme.tono.danger : Theme.scheme.onPrimary
            fill: dialog.destructive ? "transparent" : Theme.scheme.primary
            onClicked: { dialog.answer = 1; dialog.close(); }
        }
    ]
    // The keyboard starts on the harmless answer.
    onOpenedChanged: if (opened) cancel.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        dialogs.answerConfirmation(requestId, answer);
        destroy();
    }
}
