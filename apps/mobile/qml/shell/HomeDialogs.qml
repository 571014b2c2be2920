// Shows the controller's dialogs: a question with two buttons, or a text input with a hint.
// Each answer goes back with the request's id; closing otherwise answers "dismissed". The
// dialogs' files are loaded on the first request, not at start-up.
import QtQuick
import Tarnel.Mobile

Item {
    id: root

    required property QmlDialogs dialogs

    anchors.fill: parent

    function show(file, properties) {
        const component = Qt.createComponent(file);
        const dialog = component.createObject(root, Object.assign({ dialogs: root.dialogs }, properties));
        dialog.open();
    }

    Connections {
        target: root.dialogs
        function onConfirmationRequested(id, title, text, cancelLabel, confirmLabel, destructive) {
            root.show("ConfirmDialog.qml", { requestId: id, title: title, text: text,
                cancelLabel: cancelLabel, confirmLabel: confirmLabel, destructive: destructive });
        }
        function onPromptRequested(id, title, initialText, hint, cancelLabel, okLabel) {
            root.show("PromptDialog.qml", { requestId: id, title: title, initialText: initialText,
                hint: hint, cancelLabel: cancelLabel, okLabel: okLabel });
        }
    }
}
