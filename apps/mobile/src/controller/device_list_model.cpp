#include "controller/device_list_model.h"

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

void DeviceListModel::update() {
  QList<MeshDevice> rows = controller_->visibleDevices();
  const bool flagsChanged = meshIP_ != controller_->meshIP();
  meshIP_ = controller_->meshIP();
  if (rows.size() != rows_.size()) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
    return;
  }
  // Same number of rows: report the span that changed, if any.
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (flagsChanged || !(rows[i] == rows_[i])) {
      if (first < 0) first = i;
      last = i;
    }
  }
  rows_ = std::move(rows);
  if (first >= 0) emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)));
}

const MeshDevice* DeviceListModel::at(int row) const {
  return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

}  // namespace tarnel
