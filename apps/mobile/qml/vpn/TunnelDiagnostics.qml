// The diagnostic chips in a row that wraps; each chip at most the window's width minus 64.
// `items` are maps {label, value, icon, tone}, the tone naming a colour of Theme.tono.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Flow {
    id: root

    property var items: []

    spacing: 8
    Layout.fillWidth: true

    Repeater {
        model: root.items
        TunnelDiagnosticItem {
            required property var modelData
            required property int index
            objectName: "diagnosticChip" + index
            label: modelData.label
            value: modelData.value
            icon: modelData.icon
            tint: Theme.tono[modelData.tone]
            maximumWidth: Math.min(root.width, root.Window.width - 64)
        }
    }
}
