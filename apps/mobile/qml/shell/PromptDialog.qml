// A text input of the home controller with a hint; the text goes back with its id when
// submitted, nothing when cancelled or closed.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

AppDialog {
    id: dialog
    objectName: "promptDialog"
    required property QmlDialogs dialogs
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
        Accessible.name: dialog.title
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
            objectName: "promptDialogCancel"
            text: dialog.cancelLabel
            onClicked: dialog.close()
        },
        TextButton {
            objectName: "promptDialogOk"
            text: dialog.okLabel
            onClicked: dialog.submit()
        }
    ]
    onOpenedChanged: if (opened) field.forceActiveFocus()
    onClosed: {
        dialogs.answerPrompt(requestId, submitted, field.text);
        destroy();
    }
}
