#include "controller/device_search_model.h"

#include "devices/last_seen.h"
#include "l10n/l10n.h"

namespace tarnel {

DeviceSearchModel::DeviceSearchModel(DeviceListModel* devices, QObject* parent)
    : QSortFilterProxyModel(parent), source_(devices) {
  // Connected before the filter's own handlers, so that they never search stale rows.
  const auto stale = [this] { haystacksCurrent_ = false; };
  connect(devices, &QAbstractItemModel::dataChanged, this, stale);
  connect(devices, &QAbstractItemModel::rowsInserted, this, stale);
  connect(devices, &QAbstractItemModel::rowsRemoved, this, stale);
  connect(devices, &QAbstractItemModel::rowsMoved, this, stale);
  connect(devices, &QAbstractItemModel::modelReset, this, stale);
  connect(devices, &QAbstractItemModel::layoutChanged, this, stale);
  setSourceModel(devices);
  setDynamicSortFilter(true);
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(this, signal, this, &DeviceSearchModel::countChanged);
  }
  connect(this, &QAbstractItemModel::modelReset, this, &DeviceSearchModel::countChanged);
  connect(this, &QAbstractItemModel::layoutChanged, this, &DeviceSearchModel::countChanged);
  // The total changes with the list even where no shown row does.
  connect(devices, &DeviceListModel::countChanged, this, &DeviceSearchModel::countChanged);
}

void DeviceSearchModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  DeviceSearch search(query);
  const bool sameRows = search.isEmpty() && search_.isEmpty();
  search_ = std::move(search);
  emit queryChanged();
  if (!sameRows) invalidateFilter();
  // The marks of the rows that stay change with the query.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {NameMarkupRole, SubtitleMarkupRole});
  emit countChanged();
}

bool DeviceSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return search_.isEmpty() || search_.matches(haystack(sourceRow));
}

const QString& DeviceSearchModel::haystack(int sourceRow) const {
  const QList<MeshDevice>& rows = source_->rows();
  if (!haystacksCurrent_ || haystacks_.size() != rows.size()) {
    haystacks_.clear();
    haystacks_.reserve(rows.size());
    for (const MeshDevice& device : rows) haystacks_.append(DeviceSearch::haystack(device));
    haystacksCurrent_ = true;
  }
  return haystacks_[sourceRow];
}

QVariant DeviceSearchModel::data(const QModelIndex& index, int role) const {
  const int row = index.isValid() ? mapToSource(index).row() : -1;
  if (row < 0 || row >= source_->rows().size()) return {};
  const MeshDevice& device = source_->rows()[row];
  switch (role) {
    case NameMarkupRole: return search_.highlighted(device.name());
    case SubtitleMarkupRole: return search_.highlighted(device.subtitle());
    case LastSeenRole: return L::f(QStringLiteral("Visto por última vez: {0}"), {lastSeenText(device.lastSeen())});
    default: return QSortFilterProxyModel::data(index, role);
  }
}

QHash<int, QByteArray> DeviceSearchModel::roleNames() const {
  QHash<int, QByteArray> names = source_->roleNames();
  names.insert(NameMarkupRole, "nameMarkup");
  names.insert(SubtitleMarkupRole, "subtitleMarkup");
  names.insert(LastSeenRole, "lastSeen");
  return names;
}

int DeviceSearchModel::sourceRow(int row) const {
  return row >= 0 && row < rowCount() ? mapToSource(index(row, 0)).row() : -1;
}

void DeviceSearchModel::copyIp(int row) { source_->copyIp(sourceRow(row)); }
void DeviceSearchModel::copySsh(int row) { source_->copySsh(sourceRow(row)); }
void DeviceSearchModel::remove(int row) { source_->remove(sourceRow(row)); }

}  // namespace tarnel
