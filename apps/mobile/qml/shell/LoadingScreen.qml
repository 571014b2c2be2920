// Start-up: an empty page with a circular progress indicator in the middle.
import QtQuick
import Tarnel.Mobile

Item {
    objectName: "loadingScreen"

    CircularProgress {
        objectName: "loadingIndicator"
        label: "tarnel"
        anchors.centerIn: parent
    }
}
