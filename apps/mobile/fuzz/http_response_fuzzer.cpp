// The transport's reading of an answer over any bytes, cut into records of any sizes: the first
// byte seeds the record sizes. It must end in an answer or a NetworkException, and an answer
// never carries more than the body limit, nor leaves open a connection whose close ended it.
#include <cstdint>
#include <cstdlib>

#include "core/errors.h"
#include "net/http_response_reader.h"

using tarnel::HttpResponseReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::uint32_t state = data[0] * 2654435761u + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  qsizetype left = static_cast<qsizetype>(size - 1);
  HttpResponseReader reader(QStringLiteral("fuzz.example"));
  bool done = false;
  try {
    while (left > 0 && !done) {
      state = state * 1103515245u + 12345u;
      const qsizetype piece = std::min<qsizetype>(left, 1 + (state >> 16) % 24);
      done = reader.feed(QByteArrayView(bytes, piece));
      bytes += piece;
      left -= piece;
    }
    if (!done) reader.finish();
  } catch (const tarnel::NetworkException&) {
    return 0;
  }
  if (!reader.done()) std::abort();
  // An answer that ended with the connection cannot leave it open.
  if (!done && reader.leavesConnectionOpen()) std::abort();
  if (reader.take().body.size() > HttpResponseReader::kBodyLimit) std::abort();
  return 0;
}
