// The device list model reports each change of the rows as inserted, removed or changed rows,
// never as a reset or as a shift of the rows in between: a list that mirrors the model from its signals alone ends up equal
// to the rows set.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "controller/device_list_model.h"
#include "controller/home_controller.h"
#include "l10n/l10n.h"

namespace tarnel {
namespace {

MeshDevice device(const QString& id, const QString& name) {
  return MeshDevice(id, name, QStringLiteral("100.64.0.9"), QStringLiteral("-"), true, false, {}, {},
                    std::nullopt);
}

// "a b c" → devices a, b, c named after their ids; "b=x" is device b named x.
QList<MeshDevice> rows(const QString& words) {
  QList<MeshDevice> out;
  for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
    const QStringList parts = word.split(u'=');
    out << device(parts[0], parts.value(1, parts[0]));
  }
  return out;
}

// The names the view would show, rebuilt only from the model's signals.
class Mirror {
 public:
  explicit Mirror(DeviceListModel& model) : model_(model) {
    for (int row = 0; row < model.count(); ++row) names_ << name(row);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
      for (int row = first; row <= last; ++row) names_.insert(row, name(row));
      ++inserts;
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
      names_.remove(first, last - first + 1);
      ++removes;
    });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                       names_.move(from, to > from ? to - 1 : to);
                       ++moves;
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& first, const QModelIndex& last) {
      for (int row = first.row(); row <= last.row(); ++row) names_[row] = name(row);
      changes += last.row() - first.row() + 1;
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
  }
  QStringList names() const { return names_; }
  int inserts = 0, removes = 0, moves = 0, changes = 0, resets = 0;

 private:
  QString name(int row) const { return model_.data(model_.index(row), DeviceListModel::NameRole).toString(); }
  DeviceListModel& model_;
  QStringList names_;
};

QStringList names(const QList<MeshDevice>& list) {
  QStringList out;
  for (const MeshDevice& d : list) out << d.name();
  return out;
}

}  // namespace

class DeviceListModelTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { L::setLang(AppLang::es); }

  void changesAreReportedRowByRow_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("counts");  // inserts, removes, moves, changed rows
    QTest::newRow("first load") << "" << "a b c d" << QList<int>{1, 0, 0, 0};
    QTest::newRow("nothing changed") << "a b c" << "a b c" << QList<int>{0, 0, 0, 0};
    QTest::newRow("one added in the middle") << "a b c" << "a x b c" << QList<int>{1, 0, 0, 0};
    QTest::newRow("one added at the end") << "a b c" << "a b c x" << QList<int>{1, 0, 0, 0};
    QTest::newRow("one removed") << "a b c d" << "a c d" << QList<int>{0, 1, 0, 0};
    QTest::newRow("adjacent ones removed") << "a b c d e" << "a e" << QList<int>{0, 1, 0, 0};
    QTest::newRow("one renamed") << "a b c" << "a b=bee c" << QList<int>{0, 0, 0, 1};
    // A device that moves goes and comes back; the others stay put.
    QTest::newRow("one moved to the top") << "a b c d" << "d a b c" << QList<int>{1, 1, 0, 0};
    QTest::newRow("all removed") << "a b c" << "" << QList<int>{0, 1, 0, 0};
    QTest::newRow("replaced, renamed and moved")
        << "a b c d e" << "e=E x a c=C y" << QList<int>{2, 2, 0, 1};
    QTest::newRow("the same id twice") << "- a -" << "- - a" << QList<int>{1, 1, 0, 0};
    QTest::newRow("the same id twice, fewer rows") << "- a - b -" << "b - a" << QList<int>{1, 1, 0, 0};
    QTest::newRow("the same id twice, more rows") << "b - a" << "- a - b -" << QList<int>{1, 1, 0, 0};
    // This device's entry alone, then the list: the rows come in around it.
    QTest::newRow("first load after this device") << "-" << "a b - c d" << QList<int>{2, 0, 0, 0};
    QTest::newRow("first load, this device renamed") << "-" << "-=me a b" << QList<int>{1, 0, 0, 1};
    QTest::newRow("rows around one that changed") << "b" << "a b=bee c" << QList<int>{2, 0, 0, 1};
    QTest::newRow("all but one removed") << "a b c d e" << "d" << QList<int>{0, 2, 0, 0};
    // The SSH target changes: the new one comes first, the old one goes back to its place.
    QTest::newRow("a new first row, the old one back in place")
        << "t a b c d e f" << "n a b c t d e f" << QList<int>{2, 1, 0, 0};
  }

  void changesAreReportedRowByRow() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, counts);
    MeshHomePageState controller;
    DeviceListModel model(&controller);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(rows(before));
    Mirror mirror(model);  // starts with the rows a view shows before the change
    QSignalSpy count(&model, &DeviceListModel::countChanged);

    model.setRows(rows(after));
    QCOMPARE(model.rows(), rows(after));
    QCOMPARE(mirror.names(), names(rows(after)));
    QCOMPARE((QList<int>{mirror.inserts, mirror.removes, mirror.moves, mirror.changes}), counts);
    QCOMPARE(mirror.resets, 0);
    QCOMPARE(count.size(), rows(before).size() == rows(after).size() ? 0 : 1);
  }

  // A device seen again changes its online dot and last-seen text alone, and only where they
  // show a difference; any other change changes every role of its row.
  void aSightingChangesItsOwnRolesAlone_data() {
    QTest::addColumn<QString>("seen");     // the devices seen again `later` seconds after
    QTest::addColumn<int>("later");
    QTest::addColumn<QString>("renamed");  // the devices that also have a new name
    QTest::addColumn<bool>("online");      // whether those seen come online
    QTest::addColumn<QList<QList<int>>>("changes");  // first row, last row, then the roles
    const int online = DeviceListModel::OnlineRole, lastSeen = DeviceListModel::LastSeenRole;
    // Last seen 2 h 30 min before: a minute later it is still "hace 2 h", 40 minutes later "hace 1 h".
    QTest::newRow("seen, the same text") << "b" << 60 << "" << false << QList<QList<int>>{};
    QTest::newRow("seen, a new text") << "b" << 2400 << "" << false << QList<QList<int>>{{1, 1, lastSeen}};
    QTest::newRow("seen, now online") << "b" << 60 << "" << true << QList<QList<int>>{{1, 1, online}};
    QTest::newRow("two next to each other") << "a b" << 2400 << "" << false << QList<QList<int>>{{0, 1, lastSeen}};
    QTest::newRow("seen and renamed") << "b" << 60 << "b" << false << QList<QList<int>>{{1, 1}};
    QTest::newRow("one of two also renamed") << "a b" << 2400 << "b" << false
                                            << QList<QList<int>>{{0, 0, lastSeen}, {1, 1}};
  }
  void aSightingChangesItsOwnRolesAlone() {
    QFETCH(QString, seen);
    QFETCH(int, later);
    QFETCH(QString, renamed);
    QFETCH(bool, online);
    QFETCH(QList<QList<int>>, changes);
    const Instant now = currentInstant();
    const Instant then = now - std::chrono::minutes(150);
    const auto make = [](const QString& id, const QString& name, bool up, Instant at) {
      return MeshDevice(id, name, QStringLiteral("100.64.0.9"), QStringLiteral("-"), true, up, {}, {}, at);
    };
    MeshHomePageState controller;
    DeviceListModel model(&controller);
    QList<MeshDevice> before, after;
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
      before << make(id, id, false, then);
      after << (seen.contains(id) ? make(id, renamed.contains(id) ? id.toUpper() : id, online,
                                         then + std::chrono::seconds(later))
                                  : before.back());
    }
    model.setRows(before, false, now);
    QList<QList<int>> reported;
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
              reported << (QList<int>{first.row(), last.row()} + roles);
            });
    model.setRows(after, false, now);
    QCOMPARE(reported, changes);
    QCOMPARE(model.rows(), after);
  }

  // Past a day the text is the date of the sighting: a device seen again on another day, and
  // gone again, reports its new date.
  void aSightingOnAnotherDayReportsTheNewDate() {
    using namespace std::chrono_literals;
    const Instant now = currentInstant();
    const auto seenAt = [](Instant at) {
      return MeshDevice(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("100.64.0.9"), QStringLiteral("-"),
                        true, false, {}, {}, at);
    };
    MeshHomePageState controller;
    DeviceListModel model(&controller);
    model.setRows({seenAt(now - 72h)}, false, now);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const Instant twoDaysAgo = std::chrono::floor<std::chrono::minutes>(now) - 48h;
    model.setRows({seenAt(twoDaysAgo)}, false, now);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{DeviceListModel::LastSeenRole});
    model.setRows({seenAt(twoDaysAgo + 10s)}, false, now);  // the same minute: the same text
    QCOMPARE(changed.size(), 1);
  }

  // Nothing new from the service: the same sightings, told against later times.
  void lastSeenTextsAgeWithTheClock() {
    const Instant seen = currentInstant();
    MeshHomePageState controller;
    DeviceListModel model(&controller);
    model.setRows({MeshDevice(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("100.64.0.9"),
                              QStringLiteral("-"), true, true, {}, {}, seen),
                   device(QStringLiteral("b"), QStringLiteral("b"))},
                  false, seen);
    const auto text = [&](int row) { return model.data(model.index(row), DeviceListModel::LastSeenRole).toString(); };
    QCOMPARE(text(0), QStringLiteral("Visto por última vez: hace un momento"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRows(model.rows(), false, seen + std::chrono::minutes(3));
    QCOMPARE(text(0), QStringLiteral("Visto por última vez: hace 3 min"));
    QCOMPARE(text(1), QStringLiteral("Visto por última vez: nunca"));
    QCOMPARE(changed.size(), 1);  // the row whose text changed, alone
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    QCOMPARE(changed[0][1].toModelIndex().row(), 0);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{DeviceListModel::LastSeenRole});
    model.setRows(model.rows(), false, seen + std::chrono::minutes(3) + std::chrono::seconds(20));
    QCOMPARE(changed.size(), 1);  // still "hace 3 min"
    model.setRows(model.rows(), false, seen + std::chrono::hours(2));
    QCOMPARE(text(0), QStringLiteral("Visto por última vez: hace 2 h"));
    QCOMPARE(changed.size(), 2);
  }
};

}  // namespace tarnel

QTEST_MAIN(tarnel::DeviceListModelTest)
#include "device_list_model_test.moc"
