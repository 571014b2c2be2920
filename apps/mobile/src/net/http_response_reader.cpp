#include "net/http_response_reader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <cctype>
#include <functional>
#include <string>

#include "core/errors.h"

namespace tarnel {

namespace http = boost::beast::http;
using boost::system::error_code;

QByteArray HttpResponse::header(QByteArrayView name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

namespace {

// A text body that never holds more than the limit, for any framing: Beast's own body limit
// does not hold for Content-Length bodies once the parser runs on eagerly, and its string body
// reserves whatever length is announced.
// Kept as the QByteArray the answer hands on, so that a large body is not copied once more.
struct BoundedBody {
  using value_type = QByteArray;

  static std::uint64_t size(const value_type& body) { return static_cast<std::uint64_t>(body.size()); }

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, error_code& ec) {
      if (length && *length > static_cast<std::uint64_t>(HttpResponseReader::kBodyLimit)) {
        ec = http::error::body_limit;
        return;
      }
      if (length) body_.reserve(static_cast<qsizetype>(*length));
      ec = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, error_code& ec) {
      const std::size_t size = boost::asio::buffer_size(buffers);
      if (size > static_cast<std::size_t>(HttpResponseReader::kBodyLimit - body_.size())) {
        ec = http::error::body_limit;
        return 0;
      }
      for (auto it = boost::asio::buffer_sequence_begin(buffers);
           it != boost::asio::buffer_sequence_end(buffers); ++it) {
        const boost::asio::const_buffer piece = *it;
        body_.append(static_cast<const char*>(piece.data()), static_cast<qsizetype>(piece.size()));
      }
      ec = {};
      return size;
    }

    void finish(error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

// Bytes of chunk lines and trailer that may wait for their end: twice the head's limit.
constexpr qsizetype kMaxChunkFraming = 16 * 1024;

QByteArray bytesOf(boost::beast::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Beast's parser with what it does not tell: where the current chunk's data ends.
class HttpResponseReader::Parser {
 public:
  Parser() {
    parser.eager(true);
    // The same limit as BoundedBody's: Beast checks it for chunks and, when it gets the head
    // alone, for an announced length (an unset limit there reads as zero).
    parser.body_limit(static_cast<std::uint64_t>(kBodyLimit));
    onChunkHeader = [this](std::uint64_t size, boost::beast::string_view, error_code&) {
      if (size == 0) return;
      chunkEnd = BoundedBody::size(parser.get().body()) + size;
      afterChunkData = true;
    };
    parser.on_chunk_header(onChunkHeader);
  }

  bool inChunkData() const { return BoundedBody::size(parser.get().body()) < chunkEnd; }

  http::response_parser<BoundedBody> parser;
  std::function<void(std::uint64_t, boost::beast::string_view, error_code&)> onChunkHeader;
  std::uint64_t chunkEnd = 0;
  bool afterChunkData = false;  // the next chunk line starts with the CRLF that ends the data
};

HttpResponseReader::HttpResponseReader(QString peer) : peer_(std::move(peer)) { startMessage(); }

HttpResponseReader::~HttpResponseReader() = default;

void HttpResponseReader::startMessage() { parser_ = std::make_unique<Parser>(); }

void HttpResponseReader::fail(const QString& reason) const {
  throw NetworkException(QStringLiteral("Invalid HTTP response from %1: %2").arg(peer_, reason));
}

// Beast parses a chunk line, and the last chunk with its trailer, only when it gets them whole:
// given a part, a later call with a few more bytes breaks its assumptions (an assertion in
// debug builds, a bogus "bad field" otherwise). So those wait here until they are complete.
bool HttpResponseReader::readyToFeed(QByteArrayView input) const {
  const auto& parser = parser_->parser;
  if (!parser.is_header_done() || !parser.chunked() || parser_->inChunkData()) return true;
  const qsizetype lineStart = parser_->afterChunkData ? 2 : 0;
  const qsizetype lineEnd = input.indexOf("\r\n", lineStart);
  if (lineEnd < 0) return false;
  qsizetype digits = lineStart;
  bool last = true;
  while (digits < lineEnd && std::isxdigit(static_cast<unsigned char>(input[digits]))) {
    last = last && input[digits] == '0';
    ++digits;
  }
  if (digits == lineStart || !last) return true;  // a data chunk, or a line Beast will refuse
  return input.indexOf("\r\n\r\n", lineEnd) >= 0;
}

bool HttpResponseReader::feed(QByteArrayView bytes) {
  if (done_) return true;
  // Parsed where they are when nothing waits: a large body is then copied once, into itself.
  const bool buffered = !pending_.isEmpty();
  if (buffered) {
    pending_.append(bytes);
    bytes = pending_;
  }
  qsizetype taken = 0;
  while (taken < bytes.size()) {
    const QByteArrayView input = bytes.sliced(taken);
    if (!readyToFeed(input)) {
      if (input.size() > kMaxChunkFraming) fail(QStringLiteral("chunk framing too long"));
      break;
    }
    auto& parser = parser_->parser;
    error_code ec;
    const std::size_t used =
        parser.put(boost::asio::buffer(input.data(), static_cast<std::size_t>(input.size())), ec);
    taken += static_cast<qsizetype>(used);
    if (ec == http::error::need_more) break;
    if (ec) fail(QString::fromStdString(ec.message()));
    if (parser.is_done()) {
      const unsigned status = parser.get().result_int();
      if (status == 101) fail(QStringLiteral("101 Switching Protocols without an upgrade request"));
      if (status >= 200 || status < 100) {
        done_ = true;
        pending_.clear();
        return true;
      }
      startMessage();  // an interim answer: the final one follows
    } else if (used == 0) {
      break;
    }
  }
  if (buffered) {
    pending_.remove(0, taken);
  } else {
    pending_ = bytes.sliced(taken).toByteArray();
  }
  return false;
}

void HttpResponseReader::finish() {
  if (done_) return;
  auto& parser = parser_->parser;
  if (!parser.got_some()) fail(QStringLiteral("connection closed before a response"));
  if (!pending_.isEmpty()) fail(QStringLiteral("partial message"));
  error_code ec;
  parser.put_eof(ec);
  if (ec) fail(QString::fromStdString(ec.message()));
  if (!parser.is_done()) fail(QStringLiteral("partial message"));
  done_ = true;
}

HttpResponse HttpResponseReader::take() {
  auto& message = parser_->parser.get();
  HttpResponse response;
  response.statusCode = static_cast<int>(message.result_int());
  response.reason = bytesOf(message.reason());
  for (const auto& field : message) {
    response.headers.append({bytesOf(field.name_string()), bytesOf(field.value())});
  }
  response.body = std::move(message.body());
  return response;
}

}  // namespace tarnel
