// Writes a small seed corpus for the decoder fuzzer: one file per well-formed message.
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tarnel/channels/codec.h"

using namespace tarnel::channels;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  const EncodableValue status = EncodableMap{
      {"connected", false}, {"status", "disconnected"}, {"meshIP", "-"}};
  // Together with status this reaches all nine value tags: false comes only from status, the rest
  // from here. Plain 7 is an int and takes the int32 alternative, while the int64 minimum takes
  // the wider one. The text holds UTF-8 sequences of two, three and four bytes.
  const EncodableValue mixed = EncodableList{
      EncodableValue(), true, 7, std::numeric_limits<std::int64_t>::min(), -0.5, "ñ€😀",
      EncodableMap{{1, EncodableList{}}, {2.5, EncodableMap{}}}};
  const std::vector<Bytes> seeds = {
      encodeMessage(status),
      encodeMessage(mixed),
      encodeMethodCall({"openURL", EncodableMap{{"url", "https://tarnel.example/"}}}),
      encodeMethodCall({"pendingDeepLink", EncodableValue()}),
      encodeSuccessEnvelope(status),
      encodeErrorEnvelope("invalid_url", "URL no permitida", EncodableValue()),
      encodeErrorEnvelope("code", std::nullopt, mixed),
  };
  // The position in the list names the file, seed-0 to seed-6, so reordering the list changes what
  // each name holds.
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()),
              static_cast<std::streamsize>(seeds[i].size()));
    // The directory must already exist: ofstream does not create it, and a failed open leaves the
    // stream in a failed state that shows here.
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
