// The device search over the visible devices of 10,000: which rows stay, the counts, the marks,
// and what it leaves alone (the SSH target, the list's own updates).
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "controller/home_controller.h"
#include "l10n/l10n.h"
#include "support/generated_network.h"
#include "support/test_peer.h"

namespace tarnel {

namespace {

MeshDevice named(const char* id, const char* name, const char* ip, const char* os) {
  return MeshDevice(QString::fromLatin1(id), QString::fromUtf8(name), QString::fromLatin1(ip),
                    QStringLiteral("%1.mesh.internal").arg(QString::fromLatin1(id)), true, true,
                    QString::fromLatin1(os), QStringLiteral("12"), currentInstant());
}

QStringList shownNames(DeviceSearchModel* model) {
  QStringList names;
  for (int row = 0; row < model->rowCount(); ++row) {
    names << model->data(model->index(row, 0), DeviceListModel::NameRole).toString();
  }
  return names;
}

}  // namespace

class DeviceSearchModelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MeshHomePageState> state_;

  DeviceSearchModel* search() { return state_->deviceSearch(); }

 private slots:
  void init() {
    L::setLang(AppLang::es);
    state_ = std::make_unique<MeshHomePageState>();
    QList<MeshDevice> network = test::generatedNetwork(10000);
    network.prepend(named("st", "Estación-Norte", "100.127.1.1", "linux"));
    network.prepend(named("bs", "build-server", "100.127.0.9", "linux"));
    TestPeer::devices(*state_) = network;
    state_->rebuild();
  }
  void cleanup() { state_.reset(); }

  void filtersOnEachShownField_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("name") << "device-999" << QStringList{"device-999", "device-9990"} << 11;
    QTest::newRow("address, exact") << "100.64.39.15" << QStringList{"device-9999"} << 1;
    QTest::newRow("DNS name") << "st.mesh.internal" << QStringList{"Estación-Norte"} << 1;
    QTest::newRow("system label") << "android" << QStringList{"device-4", "device-9"} << 2000;
    QTest::newRow("accents and case") << "ESTACION" << QStringList{"Estación-Norte"} << 1;
    QTest::newRow("nothing left") << "no-such-device" << QStringList{} << 0;
  }
  void filtersOnEachShownField() {
    QFETCH(QString, query);
    QFETCH(QStringList, first);
    QFETCH(int, count);
    const int total = search()->total();
    QCOMPARE(total, 10002);
    search()->setQuery(query);
    QVERIFY(search()->filtering());
    QCOMPARE(search()->count(), count);
    QCOMPARE(search()->total(), total);  // "matching / all" keeps its whole
    if (count > 0) QCOMPARE(shownNames(search()).mid(0, first.size()), first);
  }

  void clearingShowsEveryRowAgain() {
    search()->setQuery(QStringLiteral("device-42"));
    QVERIFY(search()->count() < search()->total());
    search()->setQuery(QStringLiteral("  "));
    QVERIFY(!search()->filtering());
    QCOMPARE(search()->count(), search()->total());
  }

  void marksTheMatchesAndKeepsTheRowActions() {
    search()->setQuery(QStringLiteral("server"));
    QCOMPARE(search()->count(), 1);
    const QModelIndex row = search()->index(0, 0);
    QCOMPARE(search()->data(row, DeviceSearchModel::NameMarkupRole).toString(),
             QStringLiteral("build-<b>server</b>"));
    QVERIFY(search()->data(row, DeviceListModel::LastSeenRole).toString()
                .startsWith(QStringLiteral("Visto por última vez: ")));
    QCOMPARE(search()->data(row, DeviceListModel::IpRole).toString(), QStringLiteral("100.127.0.9"));
  }

  void leavesTheSshTargetAlone() {
    const QVariantMap before = state_->sshTargetMap();
    QCOMPARE(before.value(QStringLiteral("name")).toString(), QStringLiteral("build-server"));
    search()->setQuery(QStringLiteral("device-7"));
    QCOMPARE(state_->sshTargetMap(), before);
  }

  // A new list from the service keeps the search and shows its effect on the matching rows.
  void aNewListKeepsTheSearch() {
    search()->setQuery(QStringLiteral("Estación"));
    QCOMPARE(search()->count(), 1);
    QSignalSpy counts(search(), &DeviceSearchModel::countChanged);
    TestPeer::devices(*state_).append(named("s2", "estacion-sur", "100.127.1.2", "macOS"));
    state_->rebuild();
    QCOMPARE(search()->query(), QStringLiteral("Estación"));
    QCOMPARE(shownNames(search()), (QStringList{"Estación-Norte", "estacion-sur"}));
    QCOMPARE(search()->total(), 10003);
    QVERIFY(!counts.isEmpty());
  }

  // Rows renamed, removed, added and moved (a new SSH target goes first) between two searches:
  // each search sees every row as it is now.
  void searchesTheRowsAsTheyAreNow() {
    search()->setQuery(QStringLiteral("device-12"));
    QCOMPARE(search()->count(), 111);
    QList<MeshDevice>& devices = TestPeer::devices(*state_);
    devices[5] = named("n3", "device-12 renamed", "100.64.0.3", "windows");  // was device-3
    devices.removeAt(14);                                                     // device-12
    devices.removeAt(0);                                                      // build-server
    devices.insert(100, named("new", "new build-server device-12", "100.127.9.9", "linux"));
    state_->rebuild();
    QCOMPARE(state_->sshTargetMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("new build-server device-12"));
    QCOMPARE(search()->count(), 112);
    QCOMPARE(shownNames(search()).mid(0, 3),
             (QStringList{"new build-server device-12", "device-12 renamed", "device-120"}));
    search()->setQuery(QStringLiteral("device-3"));
    QCOMPARE(search()->count(), 1110);
    search()->setQuery(QStringLiteral("server"));
    QCOMPARE(shownNames(search()), QStringList{"new build-server device-12"});
  }

  // A keystroke that changes the rows in thousands of places is one removal of every row, one
  // insertion and one count change; one that changes a few runs of rows reports just those, so
  // the rows that stay keep their place.
  void aKeystrokeIsOneUpdateOfTheView() {
    QSignalSpy removals(search(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(search(), &QAbstractItemModel::rowsInserted);
    QSignalSpy counts(search(), &DeviceSearchModel::countChanged);
    search()->setQuery(QStringLiteral("android"));
    QCOMPARE(search()->count(), 2000);
    QCOMPARE(removals.size(), 1);
    QCOMPARE(insertions.size(), 1);
    QCOMPARE(counts.size(), 1);

    search()->setQuery(QStringLiteral("device-999"));
    removals.clear();
    insertions.clear();
    counts.clear();
    search()->setQuery(QStringLiteral("device-9990"));
    QCOMPARE(shownNames(search()), QStringList{"device-9990"});
    QVERIFY(!removals.isEmpty());
    QCOMPARE(insertions.size(), 0);  // the row that stays was never taken out
    QCOMPARE(counts.size(), 1);
  }

  // Against a plain filter of the visible devices, through queries that narrow, widen and jump
  // and through list changes under a search, with Qt's model tester checking every signal.
  void staysInStepWithTheListAndItsQueries() {
    QList<MeshDevice>& devices = TestPeer::devices(*state_);
    devices = test::generatedNetwork(300);
    state_->rebuild();
    QAbstractItemModelTester tester(search(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto expected = [&] {
      const DeviceSearch wanted(search()->query());
      QStringList names;
      for (const MeshDevice& device : state_->visibleDeviceModel()->rows()) {
        if (wanted.matches(device)) names << device.name();
      }
      return names;
    };
    for (const char* query : {"device-1", "device-12", "device-1", "", "android", "device-2", "zzz", "device-2"}) {
      search()->setQuery(QString::fromLatin1(query));
      QCOMPARE(shownNames(search()), expected());
    }
    devices[7] = named("r1", "device-2 renamed", "100.64.9.1", "linux");  // comes in
    devices[2] = named("r2", "renamed away", "100.64.9.2", "linux");      // was device-2: goes
    devices.removeAt(20);
    devices.removeAt(0);
    devices.insert(50, named("n1", "new device-2x", "100.64.9.3", "macOS"));
    devices.append(named("n2", "device-2 last", "100.64.9.4", "windows"));
    state_->rebuild();
    QCOMPARE(search()->total(), 300);
    QCOMPARE(shownNames(search()), expected());
    search()->setQuery({});
    QCOMPARE(shownNames(search()), expected());
  }
};

}  // namespace tarnel

QTEST_MAIN(tarnel::DeviceSearchModelTest)
#include "device_search_model_test.moc"
