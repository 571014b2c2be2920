// The visible devices of the home controller as a list model, so that the VPN tab's list view
// creates only the rows on screen. Rows follow visibleDevices() after every rebuild; a rebuild
// that changes nothing touches no row.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include "devices/mesh_device.h"

namespace tarnel {

class MeshHomePageState;

class DeviceListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the home controller")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    IpRole,
    SubtitleRole,
    SystemLabelRole,
    IconRole,         // glyph name, e.g. "dns"
    OnlineRole,
    ApprovedRole,
    CanCopyIpRole,    // the row's copy-IP button is enabled
    SshEnabledRole,   // the row's SSH button is enabled
    CanRemoveRole,    // the row offers removal
  };
  Q_ENUM(Role)

  explicit DeviceListModel(MeshHomePageState* controller);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return static_cast<int>(rows_.size()); }
  const QList<MeshDevice>& rows() const { return rows_; }

  // The row actions, started without waiting; rows without the action are ignored.
  Q_INVOKABLE void copyIp(int row);
  Q_INVOKABLE void copySsh(int row);
  Q_INVOKABLE void remove(int row);

  // Re-reads visibleDevices() (run on every rebuild of the controller).
  void update();

 signals:
  void countChanged();

 private:
  const MeshDevice* at(int row) const;

  MeshHomePageState* controller_;
  QList<MeshDevice> rows_;
  QString meshIP_;  // what the row flags were computed against
};

}  // namespace tarnel
