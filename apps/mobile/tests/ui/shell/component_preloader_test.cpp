// The shell's preloader on a real QML engine: nothing is compiled while it is inactive; once
// active, each file in turn, past one that does not compile.
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/component_preloader.h"

namespace tarnel {

class ComponentPreloaderTest : public QObject {
  Q_OBJECT

  static void write(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    // On failure QVERIFY marks the test as failed but returns only from this helper, not from the
    // test that called it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // The preloader's components in the order it made them: file name and status.
  static QList<std::pair<QString, QQmlComponent::Status>> compiled(const QObject& preloader) {
    QList<std::pair<QString, QQmlComponent::Status>> list;
    for (const QQmlComponent* component :
         preloader.findChildren<QQmlComponent*>(Qt::FindDirectChildrenOnly))
      list.append({component->url().fileName(), component->status()});
    return list;
  }

 private slots:
  // Sees the preloader's progress through the QQmlComponent children it makes, so the test depends
  // on those staying its direct children.
  void compilesEachFileInTurnOnceActive() {
    QTemporaryDir dir;
    write(dir, QStringLiteral("Good.qml"), "import QtQuick\nItem {}\n");
    // The unknown property makes this file fail to compile; it stands in the middle so that
    // Last.qml shows whether the preloader goes on after an error.
    write(dir, QStringLiteral("Broken.qml"), "import QtQuick\nItem { noSuchProperty: 1 }\n");
    write(dir, QStringLiteral("Last.qml"), "import QtQuick\nRectangle {}\n");
    write(dir, QStringLiteral("Main.qml"),
          "import Tarnel.Mobile\n"
          "ComponentPreloader { active: false; sources: [\"Good.qml\", \"Broken.qml\", \"Last.qml\"] }\n");
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent main(&engine, QUrl::fromLocalFile(dir.filePath(QStringLiteral("Main.qml"))));
    // Declared after the engine, so the object is destroyed first. If creation fails the pointer
    // is null, and the next check prints the QML errors.
    const std::unique_ptr<QObject> preloader(main.create());
    QVERIFY2(qobject_cast<ComponentPreloader*>(preloader.get()), qPrintable(main.errorString()));

    // Runs the event loop for a while, so that work wrongly started while inactive would have a
    // chance to show.
    QTest::qWait(50);
    QVERIFY(compiled(*preloader).isEmpty());

    preloader->setProperty("active", true);
    const QList<std::pair<QString, QQmlComponent::Status>> expected = {
        {QStringLiteral("Good.qml"), QQmlComponent::Ready},
        {QStringLiteral("Broken.qml"), QQmlComponent::Error},
        {QStringLiteral("Last.qml"), QQmlComponent::Ready}};
    // Compares again and again until the whole list matches, so a partial list or a component
    // still loading just means another try; 30 seconds is the ceiling.
    QTRY_COMPARE_WITH_TIMEOUT(compiled(*preloader), expected, 30000);
  }
};

}  // namespace tarnel

// The class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(tarnel::ComponentPreloaderTest)
#include "component_preloader_test.moc"
