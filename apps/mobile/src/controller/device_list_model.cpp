#include "controller/device_list_model.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <utility>

#include "controller/home_controller.h"
#include "controller/row_runs.h"
#include "devices/last_seen.h"
#include "l10n/l10n.h"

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
    case LastSeenRole:
      return L::f(QStringLiteral("Visto por última vez: {0}"), {lastSeenText(device->lastSeen(), lastSeenAt_)});
    default: return {};
  }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const {
  return {{IdRole, "deviceId"},          {NameRole, "name"},
          {IpRole, "ip"},                {SubtitleRole, "subtitle"},
          {SystemLabelRole, "systemLabel"}, {IconRole, "icon"},
          {OnlineRole, "online"},        {ApprovedRole, "approved"},
          {CanCopyIpRole, "canCopyIp"},  {SshEnabledRole, "sshEnabled"},
          {CanRemoveRole, "canRemove"},  {LastSeenRole, "lastSeen"}};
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

// The rows of one list with an id: in their order, and how many of them the other list has
// matched so far.
struct IdRows {
  QVarLengthArray<qsizetype, 1> rows;
  qsizetype matched = 0;
};

QHash<QString, IdRows> rowsById(const QList<MeshDevice>& list) {
  QHash<QString, IdRows> byId;
  byId.reserve(list.size());
  for (qsizetype row = 0; row < list.size(); ++row) byId[list[row].id()].rows.append(row);
  return byId;
}

// For each row of `from`, the row of `to` that is the same device, or -1: the n-th row with an
// id is the n-th row with that id in the other list. Only the shorter list is put in a table,
// so that a first load or a cleared list costs a look-up per row and no table of every row.
QList<qsizetype> matchingRows(const QList<MeshDevice>& from, const QList<MeshDevice>& to) {
  QList<qsizetype> match(from.size(), -1);
  const bool fromShorter = from.size() <= to.size();
  QHash<QString, IdRows> byId = rowsById(fromShorter ? from : to);
  const QList<MeshDevice>& scanned = fromShorter ? to : from;
  for (qsizetype row = 0; row < scanned.size(); ++row) {
    const auto found = byId.find(scanned[row].id());
    if (found == byId.end() || found->matched == found->rows.size()) continue;
    const qsizetype other = found->rows[found->matched++];
    if (fromShorter) {
      match[other] = row;
    } else {
      match[row] = other;
    }
  }
  return match;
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
  QList<MeshDevice> rows = controller_->visibleDevices();
  // The controller hands back the list of the last rebuild while nothing it derives from changed.
  if (!flagsChanged && rows.isSharedWith(rows_) && controller_->lastSeenNow() == lastSeenAt_) return;
  setRows(std::move(rows), flagsChanged, controller_->lastSeenNow());
}

void DeviceListModel::setRows(QList<MeshDevice> rows, bool flagsChanged, std::optional<Instant> lastSeenAt) {
  const qsizetype before = rows_.size();
  const Instant toldBefore = std::exchange(lastSeenAt_, lastSeenAt.value_or(lastSeenAt_));
  const bool timeMoved = lastSeenAt_ != toldBefore;
  const auto textMoved = [&](const MeshDevice& now, const MeshDevice& was) {
    return lastSeenStep(now.lastSeen(), lastSeenAt_) != lastSeenStep(was.lastSeen(), toldBefore);
  };
  if (!sameIds(rows_, rows)) reorder(rows);
  // The rows are now those of `rows`, in its order: find the spans whose content changed, then
  // report them with the new content in place. A device only seen again, or whose last-seen
  // text ages, changes its online dot and last-seen text alone; the rows' other bindings are
  // left as they are, and a row where neither shows a difference is not reported.
  struct Span {
    int first, last;
    QList<int> roles;  // empty: every role
  };
  QList<Span> spans;
  // The same list again (a reload of the same answer) needs no comparison of its records.
  const bool sameList = rows_.isSharedWith(rows);
  for (qsizetype i = 0; (flagsChanged || timeMoved || !sameList) && i < rows.size(); ++i) {
    const MeshDevice& now = std::as_const(rows)[i];
    const MeshDevice& was = std::as_const(rows_)[i];  // no copy of either
    QList<int> roles;
    if (!flagsChanged && (sameList || now == was || now.sameButForSighting(was))) {
      if (now.online() != was.online()) roles << OnlineRole;
      if (textMoved(now, was)) roles << LastSeenRole;
      if (roles.isEmpty()) continue;
    }
    const int row = static_cast<int>(i);
    // Not QList's ==: Qt 6.4 hands memcmp a null pointer when one of two empty lists has none.
    if (!spans.isEmpty() && spans.back().last == row - 1 &&
        std::equal(roles.begin(), roles.end(), spans.back().roles.begin(), spans.back().roles.end())) {
      spans.back().last = row;
    } else {
      spans.append({row, row, std::move(roles)});
    }
  }
  rows_ = std::move(rows);
  for (const Span& span : spans) emit dataChanged(index(span.first), index(span.last), span.roles);
  if (rows_.size() != before) emit countChanged();
}

void DeviceListModel::reorder(const QList<MeshDevice>& rows) {
  if (rows_.isEmpty()) {  // the first load: one insertion of every row
    beginInsertRows({}, 0, static_cast<int>(rows.size() - 1));
    rows_ = rows;
    endInsertRows();
    return;
  }
  // Each row's place in `rows`, -1 when it goes.
  QList<qsizetype> target = matchingRows(rows_, rows);

  // The rows that stay where they are: the longest run of present rows already in the new
  // order. Every other row goes (removed) and comes back in its place (inserted), so that a
  // device that moves costs two row changes, never a shift of every row in between.
  QList<bool> stays(target.size(), false);
  {
    QList<qsizetype> tails;  // tails[k]: the row ending the best run of length k + 1
    QList<qsizetype> previous(target.size(), -1);
    for (qsizetype row = 0; row < target.size(); ++row) {
      if (target[row] < 0) continue;
      const auto slot = std::lower_bound(tails.begin(), tails.end(), target[row],
                                         [&](qsizetype tail, qsizetype at) { return target[tail] < at; });
      if (slot != tails.begin()) previous[row] = *(slot - 1);
      if (slot == tails.end()) {
        tails.append(row);
      } else {
        *slot = row;
      }
    }
    for (qsizetype row = tails.isEmpty() ? -1 : tails.back(); row >= 0; row = previous[row]) stays[row] = true;
  }

  // Rows that do not stay, from the end, one run of adjacent rows at a time.
  const QList<RowRun> going = rowRunsNotKept(stays);
  for (auto run = going.crbegin(); run != going.crend(); ++run) {
    const auto [first, last] = *run;
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
    rows_.remove(first, last - first + 1);
    target.remove(first, last - first + 1);
    endRemoveRows();
  }

  // The rows that stay now have ascending places in `rows`; the new rows between them go in
  // front to back, one run at a time. After the last run the rows are those of `rows`: unless a
  // row that stays has changed (which setRows reports), they become that list itself, shared,
  // instead of a copy of each new row (a first load is one such run).
  const bool keptUnchanged = std::equal(target.cbegin(), target.cend(), rows_.cbegin(),
                                        [&](qsizetype place, const MeshDevice& row) { return rows[place] == row; });
  qsizetype kept = 0;
  for (qsizetype i = 0; i < rows.size();) {
    if (kept < target.size() && target[kept] == i) {
      ++kept;
      ++i;
      continue;
    }
    const qsizetype end = kept < target.size() ? target[kept] : rows.size();
    const bool lastRun = target.size() - kept == rows.size() - end;
    beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
    if (lastRun && keptUnchanged) {
      rows_ = rows;
    } else {
      rows_.insert(i, end - i, rows[i]);  // placeholders, replaced just below
      std::copy(rows.begin() + i + 1, rows.begin() + end, rows_.begin() + i + 1);
    }
    endInsertRows();
    i = end;
  }
}

const MeshDevice* DeviceListModel::at(int row) const {
  return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

}  // namespace tarnel
