// Reads one HTTP/1.1 answer from the bytes of a connection, in whatever pieces they arrive.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace tarnel {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
  int statusCode = 0;
  QByteArray reason;
  HttpHeaders headers;
  QByteArray body;

  // The first header of that name (case-insensitive), or a null array.
  QByteArray header(QByteArrayView name) const;
};

// Interim (1xx) answers are skipped; 101 is refused, as nothing here asks for an upgrade. The
// body holds at most kBodyLimit bytes whatever its framing, and an announced length is checked
// before anything is reserved. Every failure is a NetworkException naming the peer.
class HttpResponseReader {
 public:
  static constexpr qsizetype kBodyLimit = 8 * 1024 * 1024;

  explicit HttpResponseReader(QString peer);
  ~HttpResponseReader();
  HttpResponseReader(const HttpResponseReader&) = delete;
  HttpResponseReader& operator=(const HttpResponseReader&) = delete;

  // Takes the next bytes the peer sent. True once the final answer is complete; bytes after it
  // are ignored.
  bool feed(QByteArrayView bytes);
  // The peer closed the connection: what it sent must form a complete answer.
  void finish();
  bool done() const { return done_; }
  // The final answer, once done().
  HttpResponse take();

 private:
  class Parser;

  bool readyToFeed(QByteArrayView input) const;
  void startMessage();
  [[noreturn]] void fail(const QString& reason) const;

  QString peer_;
  std::unique_ptr<Parser> parser_;
  QByteArray pending_;  // received, not yet taken by the parser
  bool done_ = false;
};

}  // namespace tarnel
