// A labelled value in a box: icon, label over value, an optional copy button, and when
// `tappable` a chevron and the whole pill as a button. A `compact` pill is as wide as its
// content within 120 to `maximumWidth`; any other fills the width it is given.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Rectangle {
    id: root

    property string label
    property string value
    property string icon
    property bool copyable: false
    property bool tappable: false
    property bool compact: false
    property real maximumWidth: 210
    // Lines the value may take at text scale 1 (one more from 1.25).
    property int valueLines: 1

    signal copyRequested()
    signal tapped()

    implicitWidth: compact ? Math.max(120, Math.min(maximumWidth, row.implicitWidth + 24)) : row.implicitWidth + 24
    implicitHeight: Math.max(52, row.implicitHeight + 16)
    Layout.fillWidth: !compact
    radius: 12
    color: hover.hovered && tappable ? Qt.tint(Theme.tono.tile, Theme.alpha(Theme.scheme.onSurface, 0.04))
                                     : Theme.tono.tile
    border.width: 1
    border.color: Theme.tono.tileBorder

    activeFocusOnTab: tappable
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: label + ": " + value
    Accessible.focusable: tappable
    Accessible.onPressAction: if (tappable) tapped()
    Keys.onReturnPressed: if (tappable) tapped()
    Keys.onEnterPressed: if (tappable) tapped()
    Keys.onSpacePressed: if (tappable) tapped()

    HoverHandler { id: hover; enabled: root.tappable; cursorShape: Qt.PointingHandCursor }
    TapHandler { enabled: root.tappable; onTapped: root.tapped() }
    FocusRing {
        shownFor: root.activeFocus
        radius: root.radius
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: root.copyable || root.tappable ? 4 : 12
        spacing: 10

        Icon {
            name: root.icon
            size: 20
            color: Theme.tono.muted
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            AppText {
                objectName: "pillLabel"
                text: root.label
                textStyle: AppText.BodySmall
                color: Theme.tono.muted
                lineasBase: 1
                lineasMaximo: 2
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            AppText {
                objectName: "pillValue"
                text: root.value
                font.family: Theme.familiaMonoespaciada
                font.weight: Font.Bold
                font.letterSpacing: 0
                lineasBase: root.valueLines
                lineasMaximo: 3
                wrapMode: Text.WrapAnywhere
                Layout.fillWidth: true
                Accessible.ignored: true
            }
        }
        IconButton {
            objectName: "pillCopy"
            visible: root.copyable
            iconName: "content_copy"
            iconSize: 18
            toolTip: L.t("Copiar")
            Accessible.name: L.t("Copiar") + " " + root.label
            onClicked: root.copyRequested()
        }
        Icon {
            visible: root.tappable
            name: "chevron_right"
            size: 20
            color: Theme.tono.muted
        }
    }
}
