// A modal dialog over the whole window: a dim layer under a box of field fill and radius 14
// with the title, free content and, when given, actions at the end. While it is open nothing
// under it takes the pointer or the keys, Tab goes round its own controls and the window's
// shortcuts do nothing (ModalDialogs); Escape or a press outside the box closes it. The box is
// the one dialog element screen readers find, named by the title. Closing leaves the keyboard
// to FocusKeeper, which gives it back to the control that opened the dialog.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Item {
    id: root

    property string title
    property real dialogWidth: 400
    property real topPadding: 24
    property real bottomPadding: 24
    property real leftPadding: 24
    property real rightPadding: 24
    property real titleBottomPadding: 0
    default property alias content: body.data
    property alias contentSpacing: body.spacing
    // The actions in the order given, together at the end: the emphasised one goes last.
    property alias actions: actionRow.data
    readonly property real availableWidth: Math.max(0, box.width - leftPadding - rightPadding)
    readonly property bool opened: _open
    // The box the dialog draws, for placing things against its edges.
    readonly property Item panel: box
    property bool _open: false
    // Read from what the dialog holds, not from the items' visibility, which also falls when the
    // dialog closes: the box keeps its geometry while it hides, so no layout in it is arranged
    // again on the way out.
    readonly property bool _hasActions: actionRow.children.length > 0
    readonly property real _headerHeight: title !== "" ? header.implicitHeight : 0

    signal aboutToShow()
    signal closed()

    function open() {
        if (_open)
            return;
        aboutToShow();
        _open = true;
        ModalDialogs.opened(box);
        box.forceActiveFocus(Qt.PopupFocusReason);
    }
    function close() {
        if (!_open)
            return;
        _open = false;
        ModalDialogs.closed(box);
        closed();
    }

    parent: Window.contentItem
    anchors.fill: parent
    z: 1000  // over the screens; tooltips go over this
    visible: _open

    Rectangle {
        anchors.fill: parent
        color: Theme.alpha("black", 0.45)
    }
    // Outside the box: the pointer reaches nothing under it, and a press closes the dialog.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onPressed: root.close()
        onWheel: (wheel) => wheel.accepted = true
    }

    FocusScope {
        id: box
        width: Math.min(root.width - 48, root.dialogWidth)
        height: root._headerHeight + root.topPadding + body.implicitHeight + root.bottomPadding + footer.height
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        Accessible.role: Accessible.Dialog
        Accessible.name: root.title
        Keys.onEscapePressed: root.close()

        Rectangle {
            anchors.fill: parent
            color: Theme.superficies.fill
            radius: 14
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }
        }

        AppText {
            id: header
            visible: root.title !== ""
            width: parent.width
            text: root.title
            textStyle: AppText.TitleLarge
            leftPadding: 24
            rightPadding: 24
            topPadding: 24
            bottomPadding: root.titleBottomPadding
        }

        ColumnLayout {
            id: body
            x: root.leftPadding
            y: root._headerHeight + root.topPadding
            width: root.availableWidth
        }

        Item {
            id: footer
            visible: root._hasActions
            y: parent.height - height
            width: parent.width
            height: root._hasActions ? actionRow.implicitHeight + 16 : 0
            RowLayout {
                id: actionRow
                objectName: "dialogActions"
                spacing: 8
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.rightMargin: 16
            }
        }
    }
}
