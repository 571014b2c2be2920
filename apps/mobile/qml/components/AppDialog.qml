// A modal dialog of the app's own questions and inputs: title, free content 12 apart and its
// actions at the end, in the order they are seen and reached by Tab.
import QtQuick
import Tarnel.Mobile

ModalDialog {
    contentSpacing: 12
}
