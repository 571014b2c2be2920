// The theme as QML sees it, and a few behaviours of our components, on the real module loaded
// headless with the software renderer.
#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "support/qml_items.h"
#include "ui/icons.h"
#include "tarnel/application.h"
#include "ui/theme.h"
#include "ui/tooltip_placement.h"

using namespace tarnel;

namespace {

class FakePlatform : public PlatformSettings {
 public:
  bool dark() const override { return dark_; }
  double textScale() const override { return scale_; }
  QString localeName() const override { return QStringLiteral("es-ES"); }
  void set(bool dark, double scale) {
    dark_ = dark;
    scale_ = scale;
    emit changed();
  }

 private:
  bool dark_ = false;
  double scale_ = 1.0;
};

}  // namespace

class ComponentsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
  }

  void init() {
    Theme::instance()->follow(nullptr);
    Theme::instance()->setBlendDuration(0);
    Theme::instance()->setDark(true, false);
    Theme::instance()->setTextScale(1.0);
  }

  void cleanup() {
    root_.reset();
    window_.reset();
  }

  // Every icon of the table draws one glyph of its font, not the letters of its name. Both
  // fonts are in once the table exists: no icon changes the font database later, which would
  // make the window lay out every text again.
  void everyIconHasItsGlyph() {
    Icons::loadAhead();
    Icons* icons = Icons::create(&engine_, &engine_);
    QSignalSpy databaseChanged(qApp, &QGuiApplication::fontDatabaseChanged);
    QVERIFY(icons->outlinedFamily() != icons->filledFamily());
    for (const IconEntry& entry : Icons::entries()) {
      const QString name = QString::fromLatin1(entry.name);
      QFont font(icons->family(name));
      font.setPixelSize(24);
      QVERIFY2(QFontInfo(font).family() == icons->family(name), entry.name);
      QTextLayout layout(icons->glyph(name), font);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      const QList<QGlyphRun> runs = layout.glyphRuns();
      QVERIFY2(runs.size() == 1 && runs.first().glyphIndexes().size() == 1, entry.name);
      QVERIFY2(runs.first().glyphIndexes().first() != 0, entry.name);
    }
    QCoreApplication::processEvents();
    QCOMPARE(databaseChanged.count(), 0);
  }

  void followsThePlatformAndBlends() {
    FakePlatform platform;
    Theme* theme = Theme::instance();
    theme->follow(&platform);  // the first value is taken at once
    QCOMPARE(theme->tono(), TarnelColors::light());
    QCOMPARE(theme->schemeColor("primary"), QColor::fromRgba(0xFF0D6B58));

    theme->setBlendDuration(120);
    QList<QColor> seen;
    QObject watch;
    connect(theme, &Theme::changed, &watch, [&] { seen << theme->superficies().page; });
    platform.set(true, 1.0);
    QVERIFY(theme->dark());
    QTRY_COMPARE(theme->tono(), TarnelColors::dark());
    QCOMPARE(theme->superficies(), Superficies::oscuras());
    QCOMPARE(theme->scheme()->value("primary").value<QColor>(), QColor::fromRgba(0xFF86D6BF));
    // At least one frame in between that is neither brightness.
    QVERIFY(std::any_of(seen.begin(), seen.end(), [](const QColor& c) {
      return c != Superficies::oscuras().page && c != Superficies::claras().page;
    }));

    platform.set(true, 1.3);
    QCOMPARE(theme->escalaDeTexto(), 1.3);
    QCOMPARE(theme->lineasSegunEscala(theme->escalaDeTexto()), 2);
  }

  void lineLimitsFollowTheScale() {
    load(R"(AppText { objectName: "t"; text: "x"; lineasBase: 1; lineasMaximo: 2 })");
    QQuickItem* text = item("t");
    QCOMPARE(text->property("maximumLineCount").toInt(), 1);
    Theme::instance()->setTextScale(1.3);
    QCOMPARE(text->property("maximumLineCount").toInt(), 2);
    Theme::instance()->setTextScale(1.7);
    QCOMPARE(text->property("maximumLineCount").toInt(), 2);
    QCOMPARE(text->property("font").value<QFont>().pixelSize(), qRound(14 * 1.7));
  }

  void focusedFieldShowsTheAccentLine() {
    load(R"(Column {
      FilledTextField { objectName: "a"; label: "Email" }
      FilledTextField { objectName: "b"; label: "Código de acceso" }
    })");
    QQuickItem* a = item("a");
    auto* border = a->property("background").value<QQuickItem*>();
    QVERIFY(border);
    QQuickItem* label = test::findItem(a, "label");
    QCOMPARE(border->property("border").value<QObject*>()->property("width").toReal(), 0.0);
    QCOMPARE(label->scale(), 1.0);  // an empty unfocused field shows its label as the hint

    a->forceActiveFocus();
    QObject* line = border->property("border").value<QObject*>();
    QCOMPARE(line->property("width").toReal(), 1.5);
    QCOMPARE(line->property("color").value<QColor>(), Superficies::oscuras().accent);
    QTRY_COMPARE(label->scale(), 0.75);

    item("b")->forceActiveFocus();
    QCOMPARE(line->property("width").toReal(), 0.0);
    QTRY_COMPARE(label->scale(), 1.0);
  }

  void disabledButtonIgnoresClicksAndKeys() {
    load(R"(Column {
      property int clicks: 0
      FilledButton { objectName: "off"; text: "Enviar código"; enabled: false; onClicked: parent.clicks++ }
      OutlinedButton { objectName: "on"; text: "Volver"; onClicked: parent.clicks += 10 }
    })");
    click(item("off"));
    QCOMPARE(root_->property("clicks").toInt(), 0);
    click(item("on"));
    QCOMPARE(root_->property("clicks").toInt(), 10);

    item("on")->forceActiveFocus();
    QTest::keyClick(window_.get(), Qt::Key_Return);
    QTest::keyClick(window_.get(), Qt::Key_Space);
    QCOMPARE(root_->property("clicks").toInt(), 30);
    QCOMPARE(item("on")->property("implicitHeight").toReal(), 48.0);
  }

  // The keyboard's focus shows a ring (drawn only while shown), a click's does not; Space clicks
  // once when let go, held or not; a screen reader's Press clicks as well, and none of them
  // reach a disabled button.
  void buttonsAnswerKeysPointerAndReaders() {
    load(R"(Column {
      property int clicks: 0
      TextButton { objectName: "first"; text: "Volver"; onClicked: parent.clicks++ }
      FilledButton { objectName: "second"; text: "Enviar código"; onClicked: parent.clicks += 10 }
    })");
    QQuickItem* first = item("first");
    QQuickItem* second = item("second");
    QQuickItem* ring = test::findItem(second, "focusRing");
    // The ring's one child makes its drawing while it shows.
    const auto drawn = [ring] { return !ring->childItems().first()->childItems().isEmpty(); };
    QVERIFY(!drawn());
    first->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_.get(), Qt::Key_Tab);
    QVERIFY(second->hasActiveFocus());
    QVERIFY(second->property("visualFocus").toBool());
    QVERIFY(ring->isVisible() && drawn());
    QCOMPARE(second->property("focusReason").toInt(), int(Qt::TabFocusReason));

    click(first);
    QVERIFY(first->hasActiveFocus());
    QVERIFY(!first->property("visualFocus").toBool());
    QVERIFY(!ring->isVisible() && !drawn());
    QCOMPARE(root_->property("clicks").toInt(), 1);

    QTest::keyPress(window_.get(), Qt::Key_Space);
    QCOMPARE(root_->property("clicks").toInt(), 1);  // not yet: on release
    for (int i = 0; i < 3; ++i) {
      QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
      QCoreApplication::sendEvent(window_.get(), &repeat);
    }
    QTest::keyRelease(window_.get(), Qt::Key_Space);
    QCOMPARE(root_->property("clicks").toInt(), 2);

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(second);
    QVERIFY(reader && reader->actionInterface());
    QCOMPARE(reader->role(), QAccessible::Button);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Enviar código"));
    QVERIFY(reader->state().focusable);
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(root_->property("clicks").toInt(), 12);
    second->setEnabled(false);
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(root_->property("clicks").toInt(), 12);
    QVERIFY(reader->state().disabled);
  }

  // A text longer than the field scrolls inside the paddings: nothing is drawn over the
  // field's right edge. Full blocks reach every edge of their glyph box.
  void longTextStaysInsideTheField() {
    load(R"(Rectangle {
      width: 400; height: 100; color: "magenta"
      FilledTextField { objectName: "f"; x: 10; y: 10; width: 200; label: "Email"
                        color: "black"; text: "\u2588".repeat(60) }
    })");
    QQuickItem* field = item("f");
    field->forceActiveFocus();
    field->setProperty("cursorPosition", 60);
    QTRY_VERIFY(field->property("contentWidth").toReal() > field->width());
    QImage shot;
    QTRY_VERIFY((shot = window_->grabWindow(), !shot.isNull()));
    const QRectF box = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    const qreal top = field->property("topPadding").toReal();
    const int line = qRound(box.top() + top + (box.height() - top - field->property("bottomPadding").toReal()) / 2);
    const QColor black(Qt::black);
    for (int x = qRound(box.right()) - 12; x < qRound(box.right()); ++x)
      QVERIFY2(shot.pixelColor(x, line) != black, "the text covers the right padding");
    QCOMPARE(shot.pixelColor(qRound(box.right()) + 4, line), QColor(Qt::magenta));
    bool textShown = false;
    for (int x = qRound(box.left()) + 20; x < qRound(box.right()) - 20; ++x)
      textShown = textShown || shot.pixelColor(x, line) == black;
    QVERIFY(textShown);
  }

  // At rest the bar is not seen; dragging its handle scrolls in proportion, a press below the
  // handle brings it there, and the content never goes past its end.
  void scrollBarDragsAndPages() {
    load(R"(Flickable {
      id: flick; objectName: "flick"; width: 300; height: 200; contentHeight: 1000
      property VerticalScrollBar bar: VerticalScrollBar { flickable: flick }
    })");
    auto* flick = item("flick");
    QQuickItem* bar = root_->property("bar").value<QQuickItem*>();
    QVERIFY(bar);
    QQuickItem* handle = bar->childItems().first();
    QCOMPARE(handle->opacity(), 0.0);
    QCOMPARE(bar->x(), 300 - bar->width());
    QCOMPARE(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::ScrollBar);

    const QPointF grip = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, grip.toPoint());
    QTRY_COMPARE(handle->opacity(), 0.75);
    QTest::mouseMove(window_.get(), (grip + QPointF(0, 20)).toPoint());
    QTest::mouseMove(window_.get(), (grip + QPointF(0, 40)).toPoint());
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, (grip + QPointF(0, 40)).toPoint());
    QVERIFY(qAbs(flick->property("contentY").toReal() - 40 * 1000.0 / 196) < 2);

    const QPointF bottom = bar->mapToScene(QPointF(bar->width() / 2, bar->height() - 3));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, bottom.toPoint());
    QCOMPARE(flick->property("contentY").toReal(), 800.0);
  }

  // A switch flips for a click, Space, Enter and a screen reader's Toggle or Press, says
  // whether it is on, and reports each flip; a disabled one stays as it is.
  void switchFlipsForEveryWayOfAsking() {
    load(R"(Column {
      property int flips: 0
      ToggleSwitch { objectName: "s"; onToggled: parent.flips++ }
    })");
    QQuickItem* toggle = item("s");
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(toggle);
    QVERIFY(reader && reader->actionInterface());
    QCOMPARE(reader->role(), QAccessible::CheckBox);
    QVERIFY(reader->state().checkable);
    QVERIFY(!reader->state().checked);

    click(toggle);
    QVERIFY(toggle->property("checked").toBool());
    QVERIFY(reader->state().checked);
    toggle->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_.get(), Qt::Key_Space);
    QVERIFY(!toggle->property("checked").toBool());
    QTest::keyClick(window_.get(), Qt::Key_Return);
    QVERIFY(toggle->property("checked").toBool());
    reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!toggle->property("checked").toBool());
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(toggle->property("checked").toBool());
    QCOMPARE(root_->property("flips").toInt(), 5);

    toggle->setEnabled(false);
    click(toggle);
    reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(toggle->property("checked").toBool());
    QCOMPARE(root_->property("flips").toInt(), 5);
  }

  // Centred above its item; below it at the window's top; pushed in from the sides.
  void tooltipPlacement() {
    struct Case {
      QRectF target;
      QPointF at;
    } const cases[] = {
        {{100, 100, 40, 40}, {90, 71}},
        {{100, 2, 40, 40}, {90, 45}},
        {{0, 100, 40, 40}, {6, 71}},
        {{380, 100, 40, 40}, {334, 71}},
    };
    for (const Case& c : cases)
      QCOMPARE(placeTooltip(c.target, QSizeF(60, 26), QSizeF(400, 300), 6), c.at);
  }

  // A tooltip comes after its delay for the pointer and for the keyboard's focus, goes with
  // the pointer, the focus or a press, and is read as a tooltip. It sits centred above its
  // button, or below it where the window's top edge would cut it.
  void tooltipFollowsPointerKeyboardAndEdges() {
    load(R"qml(Item {
      IconButton { objectName: "top"; x: 180; y: 2; iconName: "refresh"; toolTip: "Actualizar (F5, Ctrl+R)" }
      IconButton { objectName: "low"; x: 180; y: 200; iconName: "delete_outline"; toolTip: "Quitar" }
    })qml");
    QQuickItem* top = item("top");
    QQuickItem* low = item("low");
    QObject* tip = tooltipOf(low);
    QVERIFY(!bubbleOf(tip));  // made only when it shows

    QTest::mouseMove(window_.get(), centre(low));
    QVERIFY(!tip->property("opened").toBool());  // not before its delay
    QTRY_VERIFY(tip->property("opened").toBool());
    QQuickItem* bubble = bubbleOf(tip);
    QVERIFY(bubble);
    QCOMPARE(bubble->parentItem(), window_->contentItem());  // over everything, never cut
    QCOMPARE(bubble->x() + bubble->width() / 2, 200.0);
    QCOMPARE(bubble->y() + bubble->height() + 3, 200.0);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(bubble);
    QVERIFY(reader);
    QCOMPARE(reader->role(), QAccessible::ToolTip);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Quitar"));

    QTest::mousePress(window_.get(), Qt::LeftButton, {}, centre(low));
    QVERIFY(!tip->property("opened").toBool());
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, centre(low));
    QTest::qWait(600);
    QVERIFY(!tip->property("opened").toBool());  // not again until the pointer comes back
    QTest::mouseMove(window_.get(), QPoint(5, 290));
    QTest::mouseMove(window_.get(), centre(low));
    QTRY_VERIFY(tip->property("opened").toBool());
    QTest::mouseMove(window_.get(), QPoint(5, 290));
    QVERIFY(!tip->property("opened").toBool());
    QVERIFY(!bubbleOf(tip));

    top->forceActiveFocus(Qt::TabFocusReason);
    QObject* topTip = tooltipOf(top);
    QTRY_VERIFY(topTip->property("opened").toBool());
    QQuickItem* topBubble = bubbleOf(topTip);
    QCOMPARE(topBubble->y(), top->y() + top->height() + 3);
    QTest::keyClick(window_.get(), Qt::Key_Tab);
    QVERIFY(low->hasActiveFocus());
    QVERIFY(!topTip->property("opened").toBool());
    QTRY_VERIFY(tip->property("opened").toBool());
  }

  // An open dialog keeps the keyboard: Tab goes round its own buttons, keys and presses do
  // not reach what lies under it, Escape or a press outside closes it, and it is one dialog
  // element named by its title.
  void dialogKeepsTheKeyboardUntilClosed() {
    load(R"(Item {
      id: page
      property int under: 0
      property int closes: 0
      TextButton { objectName: "opener"; text: "Abrir"; onClicked: dialog.open() }
      TextButton { objectName: "below"; y: 255; text: "Debajo"; onClicked: parent.under++ }
      Keys.onPressed: under += 100
      AppDialog {
        id: dialog
        objectName: "dialog"
        title: "Nombre"
        onClosed: page.closes++
        AppText { text: "Texto" }
        actions: [
          TextButton { objectName: "cancel"; text: "Cancelar" },
          TextButton { objectName: "ok"; text: "Guardar" }
        ]
        onOpenedChanged: if (opened) cancel.forceActiveFocus(Qt.TabFocusReason)
        property Item cancel: actions[0]
      }
    })");
    QObject* dialog = test::findObject(root_.get(), QStringLiteral("dialog"));
    QQuickItem* cancel = item("cancel");
    QQuickItem* ok = item("ok");
    item("opener")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_.get(), Qt::Key_Space);
    QVERIFY(dialog->property("opened").toBool());
    QVERIFY(cancel->hasActiveFocus());
    QTest::keyClick(window_.get(), Qt::Key_Tab);
    QVERIFY(ok->hasActiveFocus());
    QTest::keyClick(window_.get(), Qt::Key_Tab);
    QVERIFY(cancel->hasActiveFocus());
    QTest::keyClick(window_.get(), Qt::Key_Backtab);
    QVERIFY(ok->hasActiveFocus());
    QTest::keyClick(window_.get(), Qt::Key_A);
    click(item("below"));
    QVERIFY(!dialog->property("opened").toBool());  // the press outside closed it, and went no further
    QCOMPARE(root_->property("under").toInt(), 0);

    auto* panel = dialog->property("panel").value<QQuickItem*>();
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(panel);
    QCOMPARE(reader->role(), QAccessible::Dialog);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Nombre"));
    QMetaObject::invokeMethod(dialog, "open");
    QVERIFY(cancel->hasActiveFocus());
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(!dialog->property("opened").toBool());
    QCOMPARE(root_->property("closes").toInt(), 2);
    QCOMPARE(root_->property("under").toInt(), 0);
  }

  // Choices made anew as the dialog opens, and Escape before any frame: the choices' layout
  // keeps its place on the way out, so it is not arranged again over rows just replaced
  // (which crashed in Qt's layout code).
  void dialogClosesAtOnceOverNewChoices() {
    load(R"(Item {
      property int round: 0
      SimpleDialog {
        objectName: "picker"
        title: "Idioma"
        onAboutToShow: options = [{ label: "Uno " + round }, { label: "Dos" }, { label: "Cancelar" }]
      }
    })");
    QObject* picker = test::findObject(root_.get(), QStringLiteral("picker"));
    for (int round = 0; round < 3; ++round) {
      root_->setProperty("round", round);
      QMetaObject::invokeMethod(picker, "open");
      QQuickItem* choice = item("option0");
      QVERIFY(choice->hasActiveFocus());
      QQuickItem* content = choice->parentItem();  // the layout of the choices
      const QPointF open = content->position();  // its size comes once it is arranged
      QTest::keyClick(window_.get(), Qt::Key_Escape);
      QVERIFY(!picker->property("opened").toBool());
      QCOMPARE(content->position(), open);
    }
  }

  void navigationReportsTheChosenTab() {
    load(R"(BottomNavBar {
      objectName: "bar"; width: 360
      property int picked: -1
      destinations: [{ label: "VPN", icon: "vpn_lock", objectName: "tab0" },
                     { label: "Cuentas", icon: "people", objectName: "tab1" }]
      currentIndex: 0
      onSelected: (index) => picked = index
    })");
    click(item("tab1"));
    QCOMPARE(root_->property("picked").toInt(), 1);
    // The bar marks what it is told, not what was clicked.
    QCOMPARE(item("tab1")->property("checked").toBool(), false);
    QCOMPARE(item("tab0")->width(), item("tab1")->width());
  }

 private:
  void load(const char* body) {
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(400, 300);
    QQmlComponent component(&engine_);
    component.setData(QByteArray("import QtQuick\nimport Tarnel.Mobile\n") + body, QUrl());
    root_.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine_.rootContext())));
    QVERIFY2(root_, qPrintable(component.errorString()));
    root_->setParentItem(window_->contentItem());
    component.completeCreate();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  QQuickItem* item(const QString& name) {
    QQuickItem* found = test::findItem(root_.get(), name);
    if (!found) qFatal("no item %s", qPrintable(name));
    return found;
  }
  static QObject* tooltipOf(QQuickItem* owner) {
    for (QQuickItem* child : owner->childItems())
      if (child->property("opened").isValid()) return child;
    qFatal("no tooltip in %s", qPrintable(owner->objectName()));
  }
  static QQuickItem* bubbleOf(QObject* tooltip) {
    return qvariant_cast<QQuickItem*>(tooltip->property("bubble"));
  }
  static QPoint centre(QQuickItem* target) {
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
  }
  void click(QQuickItem* target) { QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre(target)); }

  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<QQuickItem> root_;
};

QTEST_MAIN(ComponentsTest)
#include "components_test.moc"
