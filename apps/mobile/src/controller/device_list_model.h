// The visible devices of the home controller as a list model, so that the VPN tab's list view
// creates only the rows on screen. Rows follow visibleDevices() after every rebuild, row by row:
// a device that comes or goes is one inserted or removed row, a device that changed one changed
// row, and a rebuild that changes nothing touches no row. The model is never reset, so the list
// keeps its scroll position and the row that has the focus.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <optional>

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
    LastSeenRole,     // "Visto por última vez: hace 3 min", told against lastSeenAt()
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

  // Re-reads visibleDevices() and the controller's lastSeenNow() (run on every rebuild of the
  // controller).
  void update();
  // Makes the rows `rows`, reporting each inserted, removed and changed row. A row is the same
  // device when its id is (the n-th of an id with the n-th, for ids seen twice). With
  // `lastSeenAt`, the last-seen texts are told against that time from now on, and the rows
  // whose text that changes are reported too, so that the texts age as time goes by and not
  // only when a device is seen again.
  void setRows(QList<MeshDevice> rows, bool flagsChanged = false, std::optional<Instant> lastSeenAt = std::nullopt);
  Instant lastSeenAt() const { return lastSeenAt_; }

 signals:
  void countChanged();

 private:
  const MeshDevice* at(int row) const;
  // Removes and inserts rows until the ids are those of `rows`, in its order.
  void reorder(const QList<MeshDevice>& rows);

  MeshHomePageState* controller_;
  QList<MeshDevice> rows_;
  QString meshIP_;  // what the row flags were computed against
  Instant lastSeenAt_ = currentInstant();
};

}  // namespace tarnel
