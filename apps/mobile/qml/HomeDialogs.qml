// Shows the controller's dialogs: a question with two buttons, or a text input with a hint.
// Each answer goes back with the request's id; closing otherwise answers "dismissed".
import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Tarnel.Mobile

Item {
    id: root

    required property QmlDialogs dialogs

    anchors.fill: parent

    Connections {
        target: root.dialogs
        function onConfirmationRequested(id, title, text, cancelLabel, confirmLabel, destructive) {
            confirmation.createObject(root, { requestId: id, title: title, text: text,
                cancelLabel: cancelLabel, confirmLabel: confirmLabel, destructive: destructive }).open();
        }
        function onPromptRequested(id, title, initialText, hint, cancelLabel, okLabel) {
            prompt.createObject(root, { requestId: id, title: title, initialText: initialText,
                hint: hint, cancelLabel: cancelLabel, okLabel: okLabel }).open();
        }
    }

    Component {
        id: confirmation
        AppDialog {
            id: dialog
            objectName: "confirmDialog"
            property int requestId
            property string text
            property string cancelLabel
            property string confirmLabel
            property bool destructive
            property int answer: 2

            AppText { text: dialog.text; color: Theme.tono.muted; Layout.fillWidth: true }
            actions: [
                TextButton {
                    objectName: "confirmDialogConfirm"
                    text: dialog.confirmLabel
                    foreground: dialog.destructive ? Theme.tono.danger : Theme.scheme.primary
                    onClicked: { dialog.answer = 1; dialog.close(); }
                },
                TextButton {
                    objectName: "confirmDialogCancel"
                    text: dialog.cancelLabel
                    onClicked: { dialog.answer = 0; dialog.close(); }
                }
            ]
            onClosed: {
                root.dialogs.answerConfirmation(requestId, answer);
                destroy();
            }
        }
    }

    Component {
        id: prompt
        AppDialog {
            id: dialog
            objectName: "promptDialog"
            property int requestId
            property string initialText
            property string hint
            property string cancelLabel
            property string okLabel
            property bool submitted: false

            function submit() {
                submitted = true;
                close();
            }

            FilledTextField {
                id: field
                objectName: "promptField"
                text: dialog.initialText
                focus: true
                Layout.fillWidth: true
                onAccepted: dialog.submit()
                Component.onCompleted: selectAll()
            }
            AppText {
                visible: dialog.hint !== ""
                text: dialog.hint
                textStyle: AppText.BodySmall
                color: Theme.tono.muted
                Layout.fillWidth: true
            }
            actions: [
                TextButton {
                    objectName: "promptDialogOk"
                    text: dialog.okLabel
                    onClicked: dialog.submit()
                },
                TextButton {
                    objectName: "promptDialogCancel"
                    text: dialog.cancelLabel
                    onClicked: dialog.close()
                }
            ]
            onOpened: field.forceActiveFocus()
            onClosed: {
                root.dialogs.answerPrompt(requestId, submitted, field.text);
                destroy();
            }
        }
    }
}
