#include "net/idle_connections.h"

#include <QCoreApplication>
#include <algorithm>

namespace tarnel {

IdleConnections& IdleConnections::instance() {
  static IdleConnections* store = [] {
    auto* created = new IdleConnections;
    // Sockets need the TLS plug-in, which goes with the application object.
    qAddPostRoutine([] { instance().clear(); });
    return created;
  }();
  return *store;
}

std::unique_ptr<QSslSocket> IdleConnections::take(const ConnectionKey& key) {
  const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.key == key; });
  if (found == kept_.end()) return nullptr;
  std::unique_ptr<QSslSocket> socket = std::move(found->socket);
  kept_.erase(found);
  socket->disconnect(this);
  // A close or stray bytes not yet seen by the event loop make it useless.
  if (socket->state() != QAbstractSocket::ConnectedState || !socket->isEncrypted() ||
      socket->bytesAvailable() > 0) {
    socket->abort();
    return nullptr;
  }
  return socket;
}

void IdleConnections::keep(ConnectionKey key, std::unique_ptr<QSslSocket> socket,
                           std::chrono::milliseconds idleLimit) {
  const auto same = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.key == key; });
  if (same != kept_.end()) {
    release(*same);
    kept_.erase(same);
  } else if (kept_.size() >= kMaxKept) {
    release(kept_.front());
    kept_.erase(kept_.begin());
  }

  QSslSocket* raw = socket.get();
  auto expiry = std::make_unique<QTimer>();
  expiry->setSingleShot(true);
  connect(expiry.get(), &QTimer::timeout, this, [this, raw] { drop(raw); });
  connect(raw, &QSslSocket::disconnected, this, [this, raw] { drop(raw); });
  connect(raw, &QSslSocket::errorOccurred, this, [this, raw] { drop(raw); });
  // Nothing is asked on a waiting connection: whatever comes is not an answer of ours.
  connect(raw, &QSslSocket::readyRead, this, [this, raw] { drop(raw); });
  expiry->start(idleLimit);
  kept_.push_back(Kept{std::move(key), std::move(socket), std::move(expiry)});
}

void IdleConnections::clear() {
  for (Kept& kept : kept_) {
    kept.socket->disconnect(this);
    kept.socket->abort();
  }
  kept_.clear();
}

void IdleConnections::drop(const QSslSocket* socket) {
  const auto found =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.socket.get() == socket; });
  if (found == kept_.end()) return;
  release(*found);
  kept_.erase(found);
}

void IdleConnections::release(Kept& kept) {
  QSslSocket* socket = kept.socket.release();
  socket->disconnect();
  socket->abort();
  // It may be emitting the signal that brought us here.
  socket->deleteLater();
  kept.expiry->stop();
  // The timer too may be the sender.
  kept.expiry.release()->deleteLater();
}

}  // namespace tarnel
