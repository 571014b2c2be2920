// The VPN tab: one scrolling list. Its header holds the consent card, the relay notice, the
// status card, the SSH card and the top of the devices card; the device rows follow, created
// only while on screen, so that long device lists stay smooth.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

FocusScope {
    id: root
    objectName: "vpnTab"

    property MeshHomePageState homeState

    readonly property var target: homeState.sshTarget
    readonly property var mainAction: homeState.mainButton
    readonly property real margin: 16
    readonly property DeviceSearchModel search: homeState.deviceSearch
    // The search field shows for a long list, and for any list once asked for (Ctrl+F) or
    // while it filters.
    property bool searchAsked: false
    readonly property bool searchShown: search.total > 8 || searchAsked || search.filtering

    // Ctrl+F: shows the search field, scrolls it into view and puts the keyboard in it.
    function findDevice() {
        searchAsked = true;
        const field = list.headerItem.searchField;
        field.forceActiveFocus(Qt.ShortcutFocusReason);
        field.selectAll();
        list.focusFollow.reveal(field);  // also when it had the keyboard already
    }

    ListView {
        id: list
        objectName: "deviceList"
        anchors.fill: parent
        focus: true
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        // No current row: the view gives its current row the focus, which would take the
        // keyboard from the search field as the rows change under it.
        currentIndex: -1
        model: root.search

        // A header that grows or shrinks (a card appears, a status line wraps) keeps a view
        // that was at its top at the top, instead of shifting the content under the user.
        property bool atTop: true
        onContentYChanged: atTop = contentY - originY < 1
        onOriginYChanged: if (atTop) positionViewAtBeginning()
        property VerticalScrollBar scrollBar: VerticalScrollBar {
            objectName: "vpnTabScrollBar"
            flickable: list
        }
        property FocusFollow focusFollow: FocusFollow { flickable: list }

        header: ColumnLayout {
            readonly property Item searchField: searchField
            width: list.width
            spacing: 12

            Item { implicitHeight: root.margin - 12 }

            // The consent card and the relay notice are made only when they show.
            Loader {
                active: root.homeState.consentPending
                visible: active
                Layout.fillWidth: true
                Layout.leftMargin: root.margin
                Layout.rightMargin: root.margin
                sourceComponent: ConsentPendingCard {
                    onReview: root.homeState.showConsentScreenNow()
                }
            }

            Loader {
                active: root.homeState.relayRestricted
                visible: active
                Layout.fillWidth: true
                Layout.leftMargin: root.margin
                Layout.rightMargin: root.margin
                sourceComponent: Rectangle {
                    objectName: "relayNotice"
                    implicitHeight: relayText.implicitHeight + 24
                    radius: 12
                    // The same pale orange in both themes.
                    color: "#26F39C12"
                    border.width: 1
                    border.color: Theme.tono.caution
                    AppText {
                        id: relayText
                        anchors.fill: parent
                        anchors.margins: 12
                        text: L.t("Relay está restringido por la política de esta red. En redes que impidan una conexión directa, la VPN puede no estar disponible.")
                        color: Theme.tono.caution
                        font.weight: Font.Medium
                    }
                }
            }

            Card {
                id: statusCard
                objectName: "statusCard"
                Layout.fillWidth: true
                Layout.leftMargin: root.margin
                Layout.rightMargin: root.margin

                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Rectangle {
                        objectName: "tunnelDot"
                        width: 12
                        height: 12
                        radius: 6
                        color: Theme.tono[root.homeState.tunnelTone]
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: headline.font.pixelSize * 0.55
                    }
                    LiveRegion {
                        objectName: "statusRegion"
                        spacing: 2
                        Layout.fillWidth: true
                        // Read together: the state and the line that explains it.
                        announcement: headline.text + ". " + statusLine.text
                        AppText {
                            id: headline
                            objectName: "headline"
                            text: root.homeState.headline
                            textStyle: AppText.TitleLarge
                            font.weight: Font.ExtraBold
                            Layout.fillWidth: true
                            Accessible.ignored: true
                        }
                        AppText {
                            id: statusLine
                            objectName: "statusLine"
                            text: root.homeState.statusText
                            color: Theme.tono.muted
                            lineasBase: 2
                            lineasMaximo: 4
                            Layout.fillWidth: true
                            Accessible.ignored: true
                        }
                    }
                    CircularProgress {
                        objectName: "busySpinner"
                        // Hidden once scrolled away: the software renderer does not clip it.
                        visible: root.homeState.busy
                                 && list.contentY - list.originY < statusCard.y + y + height
                        size: 22
                        strokeWidth: 2.5
                        // A fixed name: the status region says what changes.
                        label: L.t("pendiente")
                        Layout.alignment: Qt.AlignTop
                    }
                }

                ValuePill {
                    objectName: "thisDevicePill"
                    label: L.t("Este dispositivo")
                    value: root.homeState.meshIP
                    icon: "devices"
                    copyable: root.homeState.meshIPCopyable
                    onCopyRequested: root.homeState.copyMeshIP()
                }
                ValuePill {
                    objectName: "namePill"
                    label: L.t("Nombre")
                    value: root.homeState.deviceNameShown
                    icon: "badge_outlined"
                    tappable: true
                    onTapped: root.homeState.renameThisDeviceNow()
                }
                FilledButton {
                    objectName: "mainButton"
                    text: root.mainAction.label
                    iconName: root.mainAction.icon
                    enabled: root.mainAction.enabled
                    Layout.fillWidth: true
                    onClicked: root.homeState.mainButtonNow()
                }
                TunnelDiagnostics {
                    objectName: "diagnostics"
                    items: root.homeState.diagnostics
                }
            }

            Card {
                objectName: "sshCard"
                Layout.fillWidth: true
                Layout.leftMargin: root.margin
                Layout.rightMargin: root.margin

                RowLayout {
                    spacing: 10
                    Layout.fillWidth: true
                    Icon { name: "terminal"; size: 20; color: Theme.tono.muted }
                    AppText {
                        text: "SSH"
                        textStyle: AppText.TitleMedium
                        Layout.fillWidth: true
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }
                Flow {
                    id: sshPills
                    objectName: "sshPills"
                    spacing: 8
                    Layout.fillWidth: true
                    // The host is never cut: its pill may take the whole row, the others
                    // move to the next line, and only an address longer than the row wraps.
                    ValuePill {
                        objectName: "sshHostPill"
                        compact: true
                        maximumWidth: sshPills.width
                        valueLines: 2
                        label: "Host"
                        value: root.target.host
                        icon: "lan_outlined"
                        copyable: root.target.enabled
                        onCopyRequested: root.homeState.copyTargetHost()
                    }
                    ValuePill {
                        objectName: "sshUserPill"
                        compact: true
                        label: L.t("Usuario")
                        value: root.homeState.effectiveSSHUser
                        icon: "person_outline"
                        copyable: true
                        onCopyRequested: root.homeState.copySSHUser()
                    }
                    ValuePill {
                        objectName: "sshPortPill"
                        compact: true
                        label: L.t("Puerto")
                        value: "22"
                        icon: "numbers"
                        copyable: true
                        onCopyRequested: root.homeState.copySSHPort()
                    }
                }
                TextEdit {
                    objectName: "sshCommand"
                    text: root.target.command
                    readOnly: true
                    selectByMouse: true
                    selectByKeyboard: true
                    persistentSelection: true
                    activeFocusOnTab: true
                    wrapMode: TextEdit.WrapAnywhere
                    color: Theme.scheme.onSurface
                    selectionColor: Theme.alpha(Theme.superficies.accent, 0.35)
                    selectedTextColor: Theme.scheme.onSurface
                    font.family: Theme.familiaMonoespaciada
                    font.weight: Font.Bold
                    font.pixelSize: 18 * Theme.escalaDeTexto
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.description: root.target.enabled ? sshHint.text : ""
                    FocusRing {
                        shownFor: parent.activeFocus
                        radius: 4
                    }
                    HoverHandler { id: sshHover }
                    TapHandler { id: sshTap }
                    Tooltip {
                        id: sshHint
                        objectName: "sshCommandToolTip"
                        text: Shortcuts.hint(L.t("Copiar SSH"), [Shortcuts.copySsh])
                        shown: root.target.enabled && (sshHover.hovered || parent.activeFocus)
                        pressed: sshTap.pressed
                    }
                }
                AppText {
                    objectName: "sshCaption"
                    text: root.target.caption
                    textStyle: AppText.BodySmall
                    color: Theme.tono.muted
                    lineasBase: 1
                    lineasMaximo: 2
                    Layout.fillWidth: true
                }
                OutlinedButton {
                    objectName: "copyHostButton"
                    text: L.t("Copiar host")
                    iconName: "content_copy"
                    enabled: root.target.enabled
                    onClicked: root.homeState.copyTargetHost()
                }
            }

            // The top of the devices card; the rows below continue it.
            Rectangle {
                objectName: "devicesHeader"
                Layout.fillWidth: true
                Layout.leftMargin: root.margin
                Layout.rightMargin: root.margin
                implicitHeight: devicesTop.implicitHeight + 32
                radius: 14
                color: Theme.superficies.surface
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: parent.radius
                    color: parent.color
                }
                ColumnLayout {
                    id: devicesTop
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    RowLayout {
                        spacing: 10
                        Layout.fillWidth: true
                        Icon { name: "devices"; size: 20; color: Theme.tono.muted }
                        AppText {
                            text: L.t("Dispositivos")
                            textStyle: AppText.TitleMedium
                            Layout.fillWidth: true
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        // What a search leaves is said as the user types.
                        LiveRegion {
                            objectName: "deviceCountRegion"
                            spacing: 0
                            announcement: !root.search.filtering
                                          ? L.t("Dispositivos") + ": " + root.search.total
                                          : root.search.count === 0
                                            ? L.t("Ningún dispositivo coincide.")
                                            : L.f("Dispositivos: {0} de {1}", [root.search.count, root.search.total])
                            AppText {
                                objectName: "deviceCount"
                                text: root.search.countText
                                textStyle: AppText.TitleMedium
                                color: Theme.tono.muted
                                Accessible.ignored: true
                            }
                        }
                    }
                    FilledTextField {
                        id: searchField
                        objectName: "deviceSearchField"
                        visible: root.searchShown
                        label: L.t("Buscar dispositivo")
                        iconName: "search"
                        Layout.fillWidth: true
                        Accessible.role: Accessible.EditableText
                        Accessible.description: hint.text
                        // The field and the query stay one: a rebuild leaves both alone.
                        text: root.search.query
                        onTextChanged: root.search.query = text
                        onActiveFocusChanged: if (activeFocus) root.search.prepare()
                        Keys.onEscapePressed: (event) => {
                            if (text !== "") {
                                root.search.query = "";
                            } else if (root.search.total <= 8) {
                                // Asked for on a short list: put away again.
                                root.searchAsked = false;
                                list.forceActiveFocus();
                            } else {
                                event.accepted = false;
                            }
                        }
                        Tooltip {
                            id: hint
                            objectName: "searchToolTip"
                            text: Shortcuts.hint(L.t("Buscar dispositivo"), [Shortcuts.find])
                            shown: searchHover.hovered && !searchField.activeFocus
                        }
                        HoverHandler { id: searchHover }
                    }
                }
            }
        }

        delegate: Rectangle {
            id: rowItem
            required property int index
            required property string name
            required property string subtitle
            required property string nameMarkup
            required property string subtitleMarkup
            required property string lastSeen
            required property string icon
            required property bool online
            required property bool canCopyIp
            required property bool sshEnabled
            required property bool canRemove

            objectName: "deviceRow" + index
            // A removed entry's row may linger, culled, until the list lets it go: hidden, so
            // that screen readers do not find it.
            visible: index >= 0
            x: root.margin
            width: list.width - 2 * root.margin
            height: tile.implicitHeight
            color: Theme.superficies.surface

            DeviceTile {
                id: tile
                objectName: "deviceTile"
                anchors.fill: parent
                name: rowItem.name
                subtitle: rowItem.subtitle
                // The matches marked only while filtering; plain text otherwise.
                nameMarkup: root.search.filtering ? rowItem.nameMarkup : ""
                subtitleMarkup: root.search.filtering ? rowItem.subtitleMarkup : ""
                lastSeen: rowItem.lastSeen
                icon: rowItem.icon
                online: rowItem.online
                canCopyIp: rowItem.canCopyIp
                sshEnabled: rowItem.sshEnabled
                canRemove: rowItem.canRemove
                onCopyIp: root.search.copyIp(rowItem.index)
                onCopySsh: root.search.copySsh(rowItem.index)
                onRemove: root.search.remove(rowItem.index)
            }
        }

        // The bottom of the devices card: the empty-list text, or a closing margin.
        footer: Item {
            width: list.width
            implicitHeight: devicesEnd.height + root.margin
            Rectangle {
                id: devicesEnd
                x: root.margin
                width: parent.width - 2 * root.margin
                height: list.count === 0 ? emptyText.implicitHeight + 28 : 14
                radius: 14
                color: Theme.superficies.surface
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: parent.radius
                    color: parent.color
                }
                AppText {
                    id: emptyText
                    objectName: "noDevices"
                    visible: list.count === 0
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 4
                    text: root.search.filtering ? L.t("Ningún dispositivo coincide.") : L.t("Sin dispositivos cargados.")
                    color: Theme.tono.muted
                }
            }
        }
    }
}
