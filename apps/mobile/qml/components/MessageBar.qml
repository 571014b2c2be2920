// The transient message, drawn as a Material 3 snackbar: on the inverse surface with its own
// text colour, radius 12, raised by a shadow. It floats at the bottom of its parent, above
// `bottomInset` (a bottom bar), or below `topInset` (the title bar) when the bottom place
// would cover the control that was used last. What is shown and for how long is the home
// controller's toast queue. Screen readers hear each message once, when it appears.
import QtQuick
import Tarnel.Mobile

Item {
    id: root

    property string text
    property bool shown: false
    property real bottomInset: 0
    property real topInset: 0
    // Decided when a message appears, so that it does not move while it is read.
    property bool atTop: false

    width: Math.min(parent.width - 32, 560)
    x: (parent.width - width) / 2
    y: atTop ? topInset + 16 : parent.height - bottomInset - 16 - height
    implicitHeight: Math.max(48, label.item ? label.item.implicitHeight + 28 : 0)
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    Accessible.role: Accessible.AlertMessage
    // Set once per message shown (not bound): the text and `shown` change one after the other.
    readonly property string _announcement: shown ? text : ""
    on_AnnouncementChanged: Qt.callLater(root._announce)
    function _announce() {
        if (Accessible.name !== _announcement)
            Accessible.name = _announcement;
    }

    // Whether `control` lies under the bottom place, given room for two lines of text.
    function covers(control) {
        const r = control.mapToItem(parent, 0, 0, control.width, control.height);
        const bottom = parent.height - bottomInset - 16;
        const top = bottom - Math.max(height, 72);
        return r.x < x + width && r.x + r.width > x && r.y < bottom + 8 && r.y + r.height > top - 8;
    }
    function place() {
        // Controls take focus when used; a focused list or page is not one.
        const used = Window.activeFocusItem;
        atTop = used !== null && used.activeFocusOnTab && used.visible && covers(used);
    }
    onShownChanged: if (shown) place()
    onTextChanged: if (shown) place()

    Shadow {
        objectName: "toastShadow"
        anchors.fill: parent
        radius: surface.radius
    }
    Rectangle {
        id: surface
        objectName: "toastSurface"
        anchors.fill: parent
        color: Theme.scheme.inverseSurface
        radius: 12
    }

    // The text exists only while shown: an idle bar costs no font set-up at start-up.
    Loader {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        active: root.visible
        sourceComponent: AppText {
            objectName: "toastText"
            verticalAlignment: Text.AlignVCenter
            text: root.text
            color: Theme.scheme.inverseOnSurface
            lineasBase: 2
            Accessible.ignored: true
        }
    }
}
