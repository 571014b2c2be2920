// The theme as QML sees it, and a few behaviours of our components, on the real module loaded
// headless with the software renderer.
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

  // Every icon of the table draws one glyph of its font, not the letters of its name.
  void everyIconHasItsGlyph() {
    Icons* icons = Icons::create(&engine_, &engine_);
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
  void click(QQuickItem* target) {
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre.toPoint());
  }

  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<QQuickItem> root_;
};

QTEST_MAIN(ComponentsTest)
#include "components_test.moc"
