// The node record over any JSON text the service could send, and everything shown of it; and
// the node list's fast reader against the text reader over the same text, as a whole answer
// and as one node of an answer: both read the same records or fail with the same message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/errors.h"
#include "devices/mesh_device.h"
#include "net/json_reading.h"
#include "devices/node_list_reader.h"

namespace {

const tarnel::Instant kNow{std::chrono::seconds(1'750'000'000)};

// The records of `body`, or the message of the reading's failure.
template <class Read>
std::pair<QList<tarnel::MeshDevice>, QString> outcome(Read read) {
  try {
    return {read(), QString()};
  } catch (const tarnel::FormatException& error) {
    return {{}, error.message()};
  }
}

void compareReaders(const QByteArray& body) {
  if (!tarnel::isUtf8({body.constData(), static_cast<std::size_t>(body.size())})) return;
  const auto fast = outcome([&] { return tarnel::NodeListReader().read(body, kNow); });
  const auto text = outcome([&] {
    const std::optional<std::string_view> answer = tarnel::nonBlankText(body);
    return answer ? tarnel::detail::textReaderNodes(*answer, kNow) : QList<tarnel::MeshDevice>();
  });
  if (fast != text) {
    std::fprintf(stderr, "the readers disagree: %s / %s\n", qPrintable(fast.second), qPrintable(text.second));
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  compareReaders(input);
  compareReaders("{\"data\":[" + input + "]}");

  tarnel::Json node;
  try {
    node = tarnel::readJson({input.constData(), size});
  } catch (const tarnel::FormatException&) {
    return 0;
  }
  if (!node.is_object()) return 0;
  const tarnel::MeshDevice device = tarnel::MeshDevice::fromJson(node, kNow);
  device.systemLabel();
  device.subtitle();
  tarnel::iconGlyph(device.icon());
  tarnel::MeshDevice::normalizeMeshHost(device.ip());
  tarnel::MeshDevice::isMeshHost(device.dnsName());
  return 0;
}
