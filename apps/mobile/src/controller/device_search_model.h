// The VPN tab's device rows with the search applied: the visible devices that match what the
// user typed, each with its name and subtitle marked where they match.
// Rows are filtered, never reordered, and follow the list's own inserts, removals and changes
// row by row, so a reload keeps the list's place. A keystroke that changes which rows show in
// more than a few places replaces all rows instead: two updates of the view, not thousands.
#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include "controller/device_list_model.h"
#include "devices/device_search.h"

namespace tarnel {

class DeviceSearchModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the home controller")
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bool filtering READ filtering NOTIFY queryChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)   // rows shown
  Q_PROPERTY(int total READ total NOTIFY countChanged)   // visible devices, filter or not
  // The count beside the list's title: "12 / 10000" while filtering, "10000" otherwise.
  Q_PROPERTY(QString countText READ countText NOTIFY countChanged)

 public:
  enum Role {
    NameMarkupRole = DeviceListModel::LastSeenRole + 1,  // the name as rich text, matches bold
    SubtitleMarkupRole,
  };

  // Past this many separate runs of rows coming or going, a new query replaces all rows.
  static constexpr int kMaxRowRuns = 32;

  explicit DeviceSearchModel(DeviceListModel* devices, QObject* parent = nullptr);

  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool filtering() const { return !search_.isEmpty(); }
  int count() const { return static_cast<int>(shown_.size()); }
  int total() const { return source_->count(); }
  QString countText() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Makes what the rows are searched by ahead of the first keystroke (the field has the focus).
  Q_INVOKABLE void prepare();

  // The row actions of the list, by shown row.
  Q_INVOKABLE void copyIp(int row);
  Q_INVOKABLE void copySsh(int row);
  Q_INVOKABLE void remove(int row);

 signals:
  void queryChanged();
  void countChanged();

 private:
  // Following the list (which is never reset).
  void sourceInserted(int first, int last);
  void sourceAboutToBeRemoved(int first, int last);
  void sourceRemoved(int first, int last);
  void sourceChanged(int first, int last, const QList<int>& roles);

  // Shows `rows` (ascending list rows) in place of the shown ones.
  void show(const QList<int>& rows);
  QList<int> matchingRows();
  bool accepts(int sourceRow);
  const QList<QString>& haystacks();
  // The place in shown_ of the first shown row at or after `sourceRow`.
  qsizetype lowerBound(int sourceRow) const;
  int sourceRow(int row) const;

  DeviceListModel* source_;
  QString query_;
  DeviceSearch search_;
  QList<int> shown_;  // the list rows shown, ascending
  // What each list row is searched by, made on the first search and then kept in step.
  QList<QString> haystacks_;
  bool haystacksCurrent_ = false;
};

}  // namespace tarnel
