#include "controller/device_search_model.h"

#include <algorithm>
#include <numeric>

#include "controller/row_runs.h"

namespace tarnel {

DeviceSearchModel::DeviceSearchModel(DeviceListModel* devices, QObject* parent)
    : QAbstractListModel(parent), source_(devices) {
  connect(devices, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { sourceInserted(first, last); });
  connect(devices, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { sourceAboutToBeRemoved(first, last); });
  connect(devices, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int first, int last) { sourceRemoved(first, last); });
  connect(devices, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
            sourceChanged(top.row(), bottom.row(), roles);
          });
  // The total changes with the list even where no shown row does.
  connect(devices, &DeviceListModel::countChanged, this, &DeviceSearchModel::countChanged);
  shown_.resize(devices->count());
  std::iota(shown_.begin(), shown_.end(), 0);
}

void DeviceSearchModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  const bool wasFiltering = filtering();
  search_ = DeviceSearch(query);
  emit queryChanged();
  show(matchingRows());
  // The marks of the rows that stay change with the query.
  if ((wasFiltering || filtering()) && !shown_.isEmpty()) {
    emit dataChanged(index(0), index(count() - 1), {NameMarkupRole, SubtitleMarkupRole});
  }
  emit countChanged();  // once, however many runs of rows came or went
}

void DeviceSearchModel::show(const QList<int>& rows) {
  // Not QList's ==: Qt 6.4 hands memcmp a null pointer when one of two empty lists has none.
  if (std::equal(rows.begin(), rows.end(), shown_.begin(), shown_.end())) return;
  // Which shown rows stay, and which wanted rows are shown already (both lists ascend).
  QList<bool> stays(shown_.size(), false), present(rows.size(), false);
  for (qsizetype i = 0, j = 0; i < shown_.size() && j < rows.size();) {
    if (shown_[i] < rows[j]) {
      ++i;
    } else if (rows[j] < shown_[i]) {
      ++j;
    } else {
      stays[i++] = present[j++] = true;
    }
  }
  const QList<RowRun> going = rowRunsNotKept(stays), coming = rowRunsNotKept(present);
  if (going.size() + coming.size() > kMaxRowRuns) {
    // Every row out, the new ones in: two changes, and the view reuses its rows for them
    // (a reset would make them anew).
    if (!shown_.isEmpty()) {
      beginRemoveRows({}, 0, count() - 1);
      shown_.clear();
      endRemoveRows();
    }
    if (!rows.isEmpty()) {
      beginInsertRows({}, 0, static_cast<int>(rows.size() - 1));
      shown_ = rows;
      endInsertRows();
    }
    return;
  }
  // Rows that go, from the end so that the runs before keep their places; then rows that come,
  // front to back: once the others are gone, each run's place in `rows` is its place here.
  for (auto run = going.crbegin(); run != going.crend(); ++run) {
    const auto [first, last] = *run;
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
    shown_.remove(first, last - first + 1);
    endRemoveRows();
  }
  for (const auto& [first, last] : coming) {
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(last));
    shown_.insert(first, last - first + 1, 0);
    std::copy(rows.begin() + first, rows.begin() + last + 1, shown_.begin() + first);
    endInsertRows();
  }
}

QList<int> DeviceSearchModel::matchingRows() {
  QList<int> rows;
  rows.reserve(source_->count());
  for (int row = 0; row < source_->count(); ++row) {
    if (accepts(row)) rows.append(row);
  }
  return rows;
}

bool DeviceSearchModel::accepts(int sourceRow) {
  return search_.isEmpty() || search_.matches(haystacks()[sourceRow]);
}

const QList<QString>& DeviceSearchModel::haystacks() {
  if (!haystacksCurrent_) {
    const QList<MeshDevice>& rows = source_->rows();
    haystacks_.clear();
    haystacks_.reserve(rows.size());
    for (const MeshDevice& device : rows) haystacks_.append(DeviceSearch::haystack(device));
    haystacksCurrent_ = true;
  }
  return haystacks_;
}

void DeviceSearchModel::prepare() { haystacks(); }

qsizetype DeviceSearchModel::lowerBound(int sourceRow) const {
  return std::lower_bound(shown_.begin(), shown_.end(), sourceRow) - shown_.begin();
}

void DeviceSearchModel::sourceInserted(int first, int last) {
  const int n = last - first + 1;
  if (haystacksCurrent_) {
    for (int row = first; row <= last; ++row) haystacks_.insert(row, DeviceSearch::haystack(source_->rows()[row]));
  }
  const qsizetype at = lowerBound(first);
  for (qsizetype k = at; k < shown_.size(); ++k) shown_[k] += n;
  QList<int> added;
  for (int row = first; row <= last; ++row) {
    if (accepts(row)) added.append(row);
  }
  if (added.isEmpty()) return;
  beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + added.size() - 1));
  shown_.insert(at, added.size(), 0);
  std::copy(added.begin(), added.end(), shown_.begin() + at);
  endInsertRows();
}

// Shown rows go while the list still holds them, so the view never sees a row out of step.
void DeviceSearchModel::sourceAboutToBeRemoved(int first, int last) {
  const qsizetype from = lowerBound(first), to = lowerBound(last + 1);
  if (from == to) return;
  beginRemoveRows({}, static_cast<int>(from), static_cast<int>(to - 1));
  shown_.remove(from, to - from);
  endRemoveRows();
}

void DeviceSearchModel::sourceRemoved(int first, int last) {
  const int n = last - first + 1;
  if (haystacksCurrent_) haystacks_.remove(first, n);
  for (qsizetype k = lowerBound(first); k < shown_.size(); ++k) shown_[k] -= n;
}

void DeviceSearchModel::sourceChanged(int first, int last, const QList<int>& roles) {
  // When only the rows' sightings moved (their online dots and last-seen texts: nothing the
  // search reads), the same rows stay and change in one run.
  const bool sightingOnly = !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
    return role == DeviceListModel::OnlineRole || role == DeviceListModel::LastSeenRole;
  });
  if (sightingOnly) {
    const qsizetype from = lowerBound(first), to = lowerBound(last + 1);
    if (from < to) emit dataChanged(index(static_cast<int>(from)), index(static_cast<int>(to - 1)), roles);
    return;
  }
  const qsizetype before = shown_.size();
  qsizetype spanFirst = -1, spanLast = -1;  // shown rows changed in place, reported together
  const auto flush = [&] {
    if (spanFirst >= 0) emit dataChanged(index(static_cast<int>(spanFirst)), index(static_cast<int>(spanLast)), roles);
    spanFirst = spanLast = -1;
  };
  for (int row = first; row <= last; ++row) {
    if (haystacksCurrent_) haystacks_[row] = DeviceSearch::haystack(source_->rows()[row]);
    const qsizetype at = lowerBound(row);
    const bool shown = at < shown_.size() && shown_[at] == row;
    const bool wanted = accepts(row);
    if (shown && wanted) {
      if (spanLast != at - 1) flush();
      if (spanFirst < 0) spanFirst = at;
      spanLast = at;
      continue;
    }
    if (shown == wanted) continue;
    flush();
    if (shown) {
      beginRemoveRows({}, static_cast<int>(at), static_cast<int>(at));
      shown_.remove(at);
      endRemoveRows();
    } else {
      beginInsertRows({}, static_cast<int>(at), static_cast<int>(at));
      shown_.insert(at, row);
      endInsertRows();
    }
  }
  flush();
  if (shown_.size() != before) emit countChanged();
}

QString DeviceSearchModel::countText() const {
  return filtering() ? QStringLiteral("%1 / %2").arg(count()).arg(total()) : QString::number(total());
}

int DeviceSearchModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant DeviceSearchModel::data(const QModelIndex& index, int role) const {
  const int row = index.isValid() ? sourceRow(index.row()) : -1;
  if (row < 0 || row >= source_->count()) return {};
  const MeshDevice& device = source_->rows()[row];
  switch (role) {
    case NameMarkupRole: return search_.highlighted(device.name());
    case SubtitleMarkupRole: return search_.highlighted(device.subtitle());
    default: return source_->data(source_->index(row), role);
  }
}

QHash<int, QByteArray> DeviceSearchModel::roleNames() const {
  QHash<int, QByteArray> names = source_->roleNames();
  names.insert(NameMarkupRole, "nameMarkup");
  names.insert(SubtitleMarkupRole, "subtitleMarkup");
  return names;
}

int DeviceSearchModel::sourceRow(int row) const {
  return row >= 0 && row < count() ? shown_[row] : -1;
}

void DeviceSearchModel::copyIp(int row) { source_->copyIp(sourceRow(row)); }
void DeviceSearchModel::copySsh(int row) { source_->copySsh(sourceRow(row)); }
void DeviceSearchModel::remove(int row) { source_->remove(sourceRow(row)); }

}  // namespace tarnel
