// Keeps the control that the keyboard moves to inside the visible part of a Flickable: Tab
// through a long page scrolls it along. A list view's content may begin above 0 (originY).
import QtQuick

QtObject {
    required property Flickable flickable
    readonly property Item focused: flickable.Window.activeFocusItem

    onFocusedChanged: {
        // Controls only: a list gives its current row focus without the keyboard.
        if (!focused || !focused.activeFocusOnTab)
            return;
        let inside = false;
        for (let p = focused; p && !inside; p = p.parent)
            inside = p === flickable.contentItem;
        if (!inside)
            return;
        const r = focused.mapToItem(flickable.contentItem, 0, 0, focused.width, focused.height);
        const margin = 8;
        const minY = flickable.originY;
        const maxY = minY + Math.max(0, flickable.contentHeight - flickable.height);
        if (r.y - margin < flickable.contentY)
            flickable.contentY = Math.max(minY, r.y - margin);
        else if (r.y + r.height + margin > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(maxY, r.y + r.height + margin - flickable.height);
    }
}
