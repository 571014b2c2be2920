// The Accounts tab: one card per signed-in account, the active one marked, each opening its
// options; and the way to add another account.
import QtQuick
import QtQuick.Layouts
import Tarnel.Mobile

Flickable {
    id: root
    objectName: "accountsTab"

    required property MeshHomePageState homeState

    contentHeight: column.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    property VerticalScrollBar scrollBar: VerticalScrollBar { flickable: root }
    property FocusFollow focusFollow: FocusFollow { flickable: root }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        AppText {
            objectName: "accountsHeading"
            text: L.t("Cuentas")
            textStyle: AppText.TitleLarge
            Accessible.role: Accessible.Heading
            Layout.fillWidth: true
        }

        Repeater {
            model: root.homeState.accounts
            Card {
                id: card
                required property var modelData
                required property int index
                readonly property bool active: modelData.id === root.homeState.account.id
                objectName: "accountCard" + index
                padding: 0
                Layout.fillWidth: true

                ListRow {
                    objectName: "accountRow" + card.index
                    iconName: "person"
                    title: card.modelData.displayName !== "" ? card.modelData.displayName
                                                             : L.t("Cuenta Tarnel")
                    subtitle: card.modelData.email
                    // Screen readers hear the mark as the row's checked state and by its label.
                    Accessible.description: card.active ? L.t("Cuenta en uso") : ""
                    markable: true
                    marked: card.active
                    onClicked: optionsDialog.openFor(card.modelData)

                    Icon {
                        objectName: "activeMark"
                        visible: card.active
                        name: "check_circle"
                        color: Theme.superficies.accent
                        Accessible.ignored: false  // icons are silent, except this one
                        Accessible.role: Accessible.Graphic
                        Accessible.name: L.t("Cuenta en uso")
                    }
                    Icon {
                        name: "chevron_right"
                        color: Theme.tono.muted
                    }
                }
            }
        }

        OutlinedButton {
            objectName: "addAccountButton"
            iconName: "add"
            text: L.t("Añadir otra cuenta")
            onClicked: root.homeState.addAnotherAccount()
        }
    }

    SimpleDialog {
        id: optionsDialog
        objectName: "accountOptionsDialog"

        property string accountId
        // Decided when the dialog opens: whether "Usar esta cuenta" is offered.
        property var choices: []

        function openFor(profile) {
            accountId = profile.id;
            choices = root.homeState.accountOptions(profile.id);
            open();
        }

        title: L.t("Opciones de la cuenta")
        options: choices.map(choice => ({
            label: choice.label,
            color: choice.role === "error" ? Theme.scheme.error
                 : choice.role === "muted" ? Theme.tono.muted : undefined
        }))
        // SimpleDialog closes itself before this runs, so the operation shows on the home screen.
        onChosen: (index) => root.homeState.chooseAccountOption(accountId, choices[index].option)
    }
}
