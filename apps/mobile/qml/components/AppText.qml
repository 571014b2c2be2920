// Text in one of the app's text styles, scaled by the user's text size. Lines limited with
// `lineasBase`/`lineasMaximo` grow with the text scale. Screen readers read it as it stands;
// a text that only repeats its container's name is `Accessible.ignored`. Plain text unless
// set otherwise: names and messages from the network are never read as markup.
import QtQuick
import Tarnel.Mobile

Text {
    id: root

    enum Style { Body, BodySmall, BodyLarge, TitleLarge, TitleMedium, TitleSmall, LabelLarge, LabelSmall, Headline }

    property int textStyle: AppText.Body
    // Unset (0) means no line limit.
    property int lineasBase: 0
    property int lineasMaximo: 3

    readonly property var _style: ({
        [AppText.Body]: [14, Font.Normal, -0.2],
        [AppText.BodySmall]: [12, Font.Normal, -0.2],
        [AppText.BodyLarge]: [16, Font.Normal, -0.2],
        [AppText.TitleLarge]: [22, Font.Bold, -0.4],
        [AppText.TitleMedium]: [16, Font.DemiBold, -0.3],
        [AppText.TitleSmall]: [14, Font.Medium, 0.1],
        [AppText.LabelLarge]: [14, Font.DemiBold, -0.2],
        [AppText.LabelSmall]: [11, Font.Medium, 0.5],
        [AppText.Headline]: [24, Font.Normal, 0]
    })[textStyle]

    Accessible.role: Accessible.StaticText
    // An ignored text still reports its name's changes: it has none, so it says nothing.
    Accessible.name: Accessible.ignored ? "" : text
    color: Theme.scheme.onSurface
    textFormat: Text.PlainText
    font.pixelSize: _style[0] * Theme.escalaDeTexto
    font.weight: _style[1]
    font.letterSpacing: _style[2]
    wrapMode: Text.Wrap
    elide: lineasBase > 0 ? Text.ElideRight : Text.ElideNone
    maximumLineCount: lineasBase > 0 ? Theme.lineasSegunEscala(Theme.escalaDeTexto, lineasBase, lineasMaximo)
                                     : 2147483647
}
