// The TLS module: client sessions over the system's OpenSSL, driven through buffers of bytes:
// what arrived is read where the connection left it, what is to be sent is collected in memory.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <new>

#include "net/tls_session.h"

#if defined(_WIN32)
#define TARNEL_TLS_EXPORT __declspec(dllexport)
#else
#define TARNEL_TLS_EXPORT __attribute__((visibility("default")))
#endif

namespace tarnel {
namespace {

// Made once by tarnel_tls_prepare() and shared by every session: the algorithms, the cipher
// list and the options are the costly part of a handshake's set-up. Only the configuration is
// shared; each session makes its own full handshake and keeps nothing for another.
SSL_CTX* sharedContext = nullptr;

// The incoming side of a session: the blocks the connection received, read by the library
// where they are. A memory buffer would copy each block once more, clear it first and grow it
// by copying, for every block of a large answer.
struct Incoming {
  std::deque<QByteArray> blocks;
  qsizetype offset = 0;  // into blocks.front()
  qsizetype size = 0;    // bytes not yet read
};

int readIncoming(BIO* bio, char* out, int size) {
  auto* incoming = static_cast<Incoming*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (incoming->size == 0) {
    // Nothing yet means "wait for more", not the end of the stream.
    BIO_set_retry_read(bio);
    return -1;
  }
  int copied = 0;
  while (copied < size && !incoming->blocks.empty()) {
    const QByteArray& block = incoming->blocks.front();
    const qsizetype piece = std::min<qsizetype>(size - copied, block.size() - incoming->offset);
    std::memcpy(out + copied, block.constData() + incoming->offset, static_cast<std::size_t>(piece));
    copied += static_cast<int>(piece);
    incoming->offset += piece;
    if (incoming->offset == block.size()) {
      incoming->blocks.pop_front();
      incoming->offset = 0;
    }
  }
  incoming->size -= copied;
  return copied;
}

long controlIncoming(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_PENDING:
      return static_cast<long>(std::min<qsizetype>(static_cast<Incoming*>(BIO_get_data(bio))->size, LONG_MAX));
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

int createIncoming(BIO* bio) {
  BIO_set_data(bio, new (std::nothrow) Incoming);
  BIO_set_init(bio, 1);
  return BIO_get_data(bio) != nullptr ? 1 : 0;
}

int destroyIncoming(BIO* bio) {
  delete static_cast<Incoming*>(BIO_get_data(bio));
  BIO_set_data(bio, nullptr);
  return 1;
}

BIO_METHOD* incomingMethod = nullptr;

bool makeIncomingMethod() {
  BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tarnel incoming");
  if (method == nullptr) return false;
  if (BIO_meth_set_read(method, readIncoming) != 1 || BIO_meth_set_ctrl(method, controlIncoming) != 1 ||
      BIO_meth_set_create(method, createIncoming) != 1 || BIO_meth_set_destroy(method, destroyIncoming) != 1) {
    BIO_meth_free(method);
    return false;
  }
  incomingMethod = method;
  return true;
}

bool makeSharedContext() {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) return false;
  // Trust comes from the pin that the session's owner checks, never from an authority: the
  // library's chain verification, whose verdict would be ignored, is not run at all.
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_cert_verify_callback(context, [](X509_STORE_CTX*, void*) { return 1; }, nullptr);
  const bool configured =
      SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
      // The ALPN list: exactly HTTP/1.1.
      SSL_CTX_set_alpn_protos(context, reinterpret_cast<const unsigned char*>("\x08http/1.1"), 9) == 0;
  if (!configured) {
    SSL_CTX_free(context);
    return false;
  }
  // No session is kept, offered or resumed.
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_options(context, SSL_OP_NO_TICKET | SSL_OP_NO_COMPRESSION);
  sharedContext = context;
  return true;
}

// The oldest error the library queued, in its own words, and an empty queue afterwards.
QString takeLibraryError(const char* what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return QString::fromLatin1(what);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLatin1(text));
}

class OpenSslSession final : public TlsSession {
 public:
  OpenSslSession(SSL* ssl, BIO* incoming, BIO* outgoing) : ssl_(ssl), incoming_(incoming), outgoing_(outgoing) {}
  ~OpenSslSession() override { SSL_free(ssl_); }  // frees both buffers too

  void receive(QByteArray bytes) override {
    if (bytes.isEmpty() || state_ == State::Failed) return;
    auto* incoming = static_cast<Incoming*>(BIO_get_data(incoming_));
    incoming->size += bytes.size();
    incoming->blocks.push_back(std::move(bytes));
  }

  State advance(QByteArray& plaintext) override {
    if (state_ == State::Failed || state_ == State::Closed) return state_;
    if (state_ == State::Handshaking) {
      ERR_clear_error();
      const int result = SSL_do_handshake(ssl_);
      if (result == 1) return state_ = State::Established;
      return settle(result, "Error during SSL handshake");
    }
    // Decrypted straight into the caller's text, with room for all that arrived (no record
    // decrypts to more than its size): a large answer grows in one step and is not copied on
    // the way.
    qsizetype used = plaintext.size();
    plaintext.resize(used + static_cast<qsizetype>(BIO_ctrl_pending(incoming_)));
    for (;;) {
      if (used == plaintext.size()) plaintext.resize(used + kReadStep);
      ERR_clear_error();
      std::size_t read = 0;
      const int result = SSL_read_ex(ssl_, plaintext.data() + used,
                                     static_cast<std::size_t>(plaintext.size() - used), &read);
      if (result != 1) {
        plaintext.truncate(used);
        return settle(result, "Error while reading");
      }
      used += static_cast<qsizetype>(read);
    }
  }

  bool write(QByteArrayView plaintext) override {
    if (state_ != State::Established) return false;
    if (plaintext.isEmpty()) return true;
    ERR_clear_error();
    std::size_t written = 0;
    // The outgoing buffer grows as needed, so the whole text is taken in one call.
    if (SSL_write_ex(ssl_, plaintext.data(), static_cast<std::size_t>(plaintext.size()), &written) == 1) return true;
    error_ = takeLibraryError("Error while writing");
    state_ = State::Failed;
    return false;
  }

  QByteArray takeOutgoing() override {
    QByteArray bytes(static_cast<qsizetype>(BIO_ctrl_pending(outgoing_)), Qt::Uninitialized);
    if (!bytes.isEmpty()) BIO_read(outgoing_, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }

  QByteArray peerCertificate() const override {
    X509* certificate = SSL_get0_peer_certificate(ssl_);
    if (certificate == nullptr) return {};
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0) return {};
    QByteArray der(length, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    return i2d_X509(certificate, &out) == length ? der : QByteArray();
  }

  QString error() const override { return error_; }

  QString protocol() const override {
    return state_ == State::Handshaking ? QString() : QString::fromLatin1(SSL_get_version(ssl_));
  }

  QString cipher() const override {
    const SSL_CIPHER* current = SSL_get_current_cipher(ssl_);
    return state_ == State::Handshaking || current == nullptr ? QString()
                                                              : QString::fromLatin1(SSL_CIPHER_get_name(current));
  }

 private:
  // After a call that did not succeed: waiting for the peer, closed by it, or failed.
  State settle(int result, const char* what) {
    switch (SSL_get_error(ssl_, result)) {
      case SSL_ERROR_WANT_READ:
        ERR_clear_error();
        return state_;
      case SSL_ERROR_ZERO_RETURN:
        ERR_clear_error();
        if (state_ == State::Established) return state_ = State::Closed;
        error_ = QStringLiteral("%1: the peer closed the session").arg(QLatin1String(what));
        return state_ = State::Failed;
      default:
        error_ = takeLibraryError(what);
        return state_ = State::Failed;
    }
  }

  static constexpr qsizetype kReadStep = 16384;  // one record's worth

  SSL* ssl_;
  BIO* incoming_;
  BIO* outgoing_;
  State state_ = State::Handshaking;
  QString error_;
};

}  // namespace
}  // namespace tarnel

extern "C" {

TARNEL_TLS_EXPORT bool tarnel_tls_prepare() {
  if (OPENSSL_init_ssl(0, nullptr) != 1) return false;
  const bool made = tarnel::makeIncomingMethod() && tarnel::makeSharedContext();
  ERR_clear_error();
  return made;
}

TARNEL_TLS_EXPORT tarnel::TlsSession* tarnel_tls_create(const char* serverNameUtf8) {
  using tarnel::sharedContext;
  if (sharedContext == nullptr) return nullptr;
  SSL* ssl = SSL_new(sharedContext);
  BIO* incoming = BIO_new(tarnel::incomingMethod);
  BIO* outgoing = BIO_new(BIO_s_mem());
  if (ssl == nullptr || incoming == nullptr || outgoing == nullptr) {
    SSL_free(ssl);
    BIO_free(incoming);
    BIO_free(outgoing);
    ERR_clear_error();
    return nullptr;
  }
  SSL_set_bio(ssl, incoming, outgoing);
  SSL_set_connect_state(ssl);
  if (serverNameUtf8 != nullptr && SSL_set_tlsext_host_name(ssl, serverNameUtf8) != 1) {
    SSL_free(ssl);
    ERR_clear_error();
    return nullptr;
  }
  auto* session = new (std::nothrow) tarnel::OpenSslSession(ssl, incoming, outgoing);
  if (session == nullptr) SSL_free(ssl);
  return session;
}

}  // extern "C"
