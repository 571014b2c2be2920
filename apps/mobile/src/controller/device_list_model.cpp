#include "controller/device_list_model.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "controller/home_controller.h"

namespace tarnel {

DeviceListModel::DeviceListModel(MeshHomePageState* controller)
    : QAbstractListModel(controller), controller_(controller) {
  connect(controller, &MeshHomePageState::changed, this, &DeviceListModel::update);
  update();
}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
  const MeshDevice* device = at(index.row());
  if (device == nullptr || index.parent().isValid()) return {};
  switch (role) {
    case IdRole: return device->id();
    case Qt::DisplayRole:
    case NameRole: return device->name();
    case IpRole: return device->ip();
    case SubtitleRole: return device->subtitle();
    case SystemLabelRole: return device->systemLabel();
    case IconRole: return iconGlyph(device->icon());
    case OnlineRole: return device->online();
    case ApprovedRole: return device->approved();
    case CanCopyIpRole: return device->ip() != QLatin1String("-");
    case SshEnabledRole: return controller_->sshEnabledFor(*device);
    case CanRemoveRole: return !device->id().isEmpty() && device->ip() != meshIP_;
    default: return {};
  }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const {
  return {{IdRole, "deviceId"},          {NameRole, "name"},
          {IpRole, "ip"},                {SubtitleRole, "subtitle"},
          {SystemLabelRole, "systemLabel"}, {IconRole, "icon"},
          {OnlineRole, "online"},        {ApprovedRole, "approved"},
          {CanCopyIpRole, "canCopyIp"},  {SshEnabledRole, "sshEnabled"},
          {CanRemoveRole, "canRemove"}};
}

void DeviceListModel::copyIp(int row) {
  const MeshDevice* device = at(row);
  if (device != nullptr && device->ip() != QLatin1String("-")) {
    controller_->copy(device->ip(), QStringLiteral("IP"));
  }
}

void DeviceListModel::copySsh(int row) {
  const MeshDevice* device = at(row);
  if (device != nullptr && controller_->sshEnabledFor(*device)) controller_->copySSH(*device);
}

void DeviceListModel::remove(int row) {
  if (const MeshDevice* device = at(row); device != nullptr && data(index(row), CanRemoveRole).toBool()) {
    controller_->removeDevice(*device);
  }
}

namespace {

// A device's identity within one list: its id and how many rows before it have the same id.
using RowKey = std::pair<QString, int>;

QList<RowKey> rowKeys(const QList<MeshDevice>& rows) {
  QHash<QString, int> seen;
  QList<RowKey> keys;
  keys.reserve(rows.size());
  for (const MeshDevice& row : rows) keys.emplace_back(row.id(), seen[row.id()]++);
  return keys;
}

bool sameIds(const QList<MeshDevice>& a, const QList<MeshDevice>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const MeshDevice& x, const MeshDevice& y) { return x.id() == y.id(); });
}

}  // namespace

void DeviceListModel::update() {
  const bool flagsChanged = meshIP_ != controller_->meshIP();
  meshIP_ = controller_->meshIP();
  setRows(controller_->visibleDevices(), flagsChanged);
}

void DeviceListModel::setRows(QList<MeshDevice> rows, bool flagsChanged) {
  const qsizetype before = rows_.size();
  if (!sameIds(rows_, rows)) reorder(rows);
  // The rows are now those of `rows`, in its order: find the spans whose content changed, then
  // report them with the new content in place.
  QList<std::pair<int, int>> spans;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (!flagsChanged && rows[i] == rows_[i]) continue;
    if (!spans.isEmpty() && spans.back().second == i - 1) {
      spans.back().second = static_cast<int>(i);
    } else {
      spans.emplace_back(static_cast<int>(i), static_cast<int>(i));
    }
  }
  rows_ = std::move(rows);
  for (const auto& [first, last] : spans) emit dataChanged(index(first), index(last));
  if (rows_.size() != before) emit countChanged();
}

void DeviceListModel::reorder(const QList<MeshDevice>& rows) {
  const QList<RowKey> wanted = rowKeys(rows);
  QList<RowKey> keys = rowKeys(rows_);

  // Removed devices, from the end, one run of adjacent rows at a time.
  const QSet<RowKey> kept = keys.isEmpty() ? QSet<RowKey>() : QSet<RowKey>(wanted.begin(), wanted.end());
  for (qsizetype last = keys.size() - 1; last >= 0;) {
    if (kept.contains(keys[last])) {
      --last;
      continue;
    }
    qsizetype first = last;
    while (first > 0 && !kept.contains(keys[first - 1])) --first;
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
    rows_.remove(first, last - first + 1);
    keys.remove(first, last - first + 1);
    endRemoveRows();
    last = first - 1;
  }

  // Then, front to back, each position gets its device: moved up from further down, or new.
  const QSet<RowKey> present(keys.begin(), keys.end());
  for (qsizetype i = 0; i < wanted.size();) {
    if (i < keys.size() && keys[i] == wanted[i]) {
      ++i;
    } else if (present.contains(wanted[i])) {
      const qsizetype from = keys.indexOf(wanted[i], i + 1);
      beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(i));
      rows_.move(from, i);
      keys.move(from, i);
      endMoveRows();
      ++i;
    } else {
      qsizetype end = i + 1;
      while (end < wanted.size() && !present.contains(wanted[end])) ++end;
      beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
      rows_.insert(i, end - i, rows[i]);  // placeholders, replaced just below
      for (qsizetype k = i; k < end; ++k) rows_[k] = rows[k];
      keys.insert(i, end - i, RowKey{});
      for (qsizetype k = i; k < end; ++k) keys[k] = wanted[k];
      endInsertRows();
      i = end;
    }
  }
}

const MeshDevice* DeviceListModel::at(int row) const {
  return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

}  // namespace tarnel
