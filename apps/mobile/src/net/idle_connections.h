// Pinned connections kept open between exchanges with the same peer, so that a later request
// skips the TCP and TLS set-up. Each was pinned when it was made, and is given back only for
// exactly the pins it was checked against. One that the peer closes, or that receives anything
// while it waits, is dropped; none waits longer than the limit it was kept with.
#pragma once

#include <QObject>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

namespace tarnel {

struct ConnectionKey {
  QString host;
  quint16 port = 0;
  QStringList pins;
  bool operator==(const ConnectionKey&) const = default;
};

class IdleConnections : public QObject {
 public:
  // At most this many wait at once, one per key.
  static constexpr std::size_t kMaxKept = 4;

  // The UI thread's store, the only thread that sends.
  static IdleConnections& instance();

  // An open connection made under `key`, taken out of the store, or nothing.
  std::unique_ptr<QSslSocket> take(const ConnectionKey& key);
  // Keeps an open, pinned connection for `idleLimit`; one already kept for the key is closed.
  void keep(ConnectionKey key, std::unique_ptr<QSslSocket> socket, std::chrono::milliseconds idleLimit);
  std::size_t size() const { return kept_.size(); }
  void clear();

 private:
  IdleConnections() = default;

  struct Kept {
    ConnectionKey key;
    std::unique_ptr<QSslSocket> socket;
    std::unique_ptr<QTimer> expiry;
  };

  // Closes and forgets the connection; safe inside one of its own signals.
  void drop(const QSslSocket* socket);
  static void release(Kept& kept);

  std::vector<Kept> kept_;
};

}  // namespace tarnel
