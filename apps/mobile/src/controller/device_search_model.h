// The VPN tab's device rows with the search applied: the visible devices that match what the
// user typed, each with its name and subtitle marked where they match and its last-seen text.
// Rows are filtered, never reordered, and follow the list's own inserts, removals and changes.
#pragma once

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

#include "controller/device_list_model.h"
#include "devices/device_search.h"

namespace tarnel {

class DeviceSearchModel : public QSortFilterProxyModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the home controller")
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bool filtering READ filtering NOTIFY queryChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)   // rows shown
  Q_PROPERTY(int total READ total NOTIFY countChanged)   // visible devices, filter or not

 public:
  enum Role {
    NameMarkupRole = DeviceListModel::CanRemoveRole + 1,  // the name as rich text, matches bold
    SubtitleMarkupRole,
    LastSeenRole,  // "Visto por última vez: hace 3 min"
  };

  explicit DeviceSearchModel(DeviceListModel* devices, QObject* parent = nullptr);

  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool filtering() const { return !search_.isEmpty(); }
  int count() const { return rowCount(); }
  int total() const { return source_->count(); }

  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The row actions of the list, by shown row.
  Q_INVOKABLE void copyIp(int row);
  Q_INVOKABLE void copySsh(int row);
  Q_INVOKABLE void remove(int row);

 signals:
  void queryChanged();
  void countChanged();

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  int sourceRow(int row) const;

  const QString& haystack(int sourceRow) const;

  DeviceListModel* source_;
  QString query_;
  DeviceSearch search_;
  // What each row is searched by, made on the first search after the rows changed.
  mutable QList<QString> haystacks_;
  mutable bool haystacksCurrent_ = false;
};

}  // namespace tarnel
