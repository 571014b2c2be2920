// The transport's reading of an answer over any bytes, cut into records of any sizes: the first
// byte seeds the record sizes. It must end in an answer or a NetworkException, an answer never
// carries more than the body limit, and the same bytes given whole read the same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/errors.h"
#include "net/http_response_reader.h"

using tarnel::HttpResponse;
using tarnel::HttpResponseReader;

namespace {

// The answer read from `bytes` given in pieces of the sizes `state` seeds (none: whole), or
// nothing when the reader refused them.
std::optional<HttpResponse> readInPieces(QByteArrayView bytes, std::optional<std::uint32_t> state) {
  HttpResponseReader reader(QStringLiteral("fuzz.example"));
  try {
    bool done = false;
    while (!bytes.isEmpty() && !done) {
      qsizetype piece = bytes.size();
      if (state) {
        *state = *state * 1103515245u + 12345u;
        piece = std::min<qsizetype>(piece, 1 + (*state >> 16) % 24);
      }
      done = reader.feed(bytes.first(piece));
      bytes = bytes.sliced(piece);
    }
    if (!done) reader.finish();
  } catch (const tarnel::NetworkException&) {
    return std::nullopt;
  }
  if (!reader.done()) std::abort();
  return reader.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const std::optional<HttpResponse> pieces = readInPieces(bytes, data[0] * 2654435761u + 1);
  const std::optional<HttpResponse> whole = readInPieces(bytes, std::nullopt);
  if (pieces.has_value() != whole.has_value()) std::abort();
  if (!pieces) return 0;
  if (pieces->body.size() > HttpResponseReader::kBodyLimit) std::abort();
  if (pieces->statusCode != whole->statusCode || pieces->reason != whole->reason ||
      pieces->body != whole->body || pieces->headers.size() != whole->headers.size() ||
      // (QList's own comparison of two empty lists trips the undefined-behaviour checker.)
      !std::equal(pieces->headers.cbegin(), pieces->headers.cend(), whole->headers.cbegin()))
    std::abort();
  return 0;
}
