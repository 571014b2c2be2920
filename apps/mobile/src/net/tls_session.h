// One TLS client session over bytes. It has no socket of its own: its connection hands it what
// the peer sent and sends what it hands back. It trusts no certificate by itself: its owner
// looks at the peer's certificate once the handshake is done, before anything of its own is
// written.
//
// The sessions come from the TLS module (tarnel-tls.so beside app.so, built over the system's
// TLS library), loaded on first use: a start that never opens a connection never loads the TLS
// library, and a warm-up thread can load it ahead of the first connection.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

namespace tarnel {

class TlsSession {
 public:
  enum class State {
    Handshaking,  // more bytes from the peer are needed
    Established,  // the handshake is done: the peer's certificate can be checked
    Closed,       // the peer ended the session (its close alert)
    Failed,       // see error()
  };

  virtual ~TlsSession() = default;

  // Bytes that arrived from the peer, kept (shared, not copied) until advance() takes them.
  virtual void receive(QByteArray bytes) = 0;
  // Moves the session on with what it received. While handshaking it returns Established once
  // the handshake completes, and decrypts nothing in that call; later calls append what the
  // peer sent to `plaintext`.
  virtual State advance(QByteArray& plaintext) = 0;
  // Encrypts `plaintext` for the peer (only once established); false with error() set.
  virtual bool write(QByteArrayView plaintext) = 0;
  // What is to be sent to the peer now: handshake messages, alerts, encrypted data.
  virtual QByteArray takeOutgoing() = 0;
  // The peer's own certificate as DER, as it was sent; empty when it sent none.
  virtual QByteArray peerCertificate() const = 0;
  // The TLS library's account of the failure, for the user.
  virtual QString error() const = 0;
  // What the handshake agreed on, as the TLS library names it ("TLSv1.3",
  // "TLS_AES_256_GCM_SHA384"); empty before.
  virtual QString protocol() const = 0;
  virtual QString cipher() const = 0;

  // Loads and sets up the TLS module (its library, algorithms and the context shared by all
  // sessions) once for the process; whether it is ready. Any thread may call it: the first
  // call does the work, calls meanwhile wait for it, later ones return at once.
  static bool prepare();
  // A client session that offers only HTTP/1.1 and resumes nothing, naming `serverName` to the
  // peer when it is a host name (an address is not named); nullptr when prepare() fails.
  static std::unique_ptr<TlsSession> create(const QString& serverName);
};

}  // namespace tarnel

// The module's entry points, resolved by name when it is loaded.
extern "C" {
using TarnelTlsPrepare = bool (*)();
using TarnelTlsCreate = tarnel::TlsSession* (*)(const char* serverNameUtf8);
}
