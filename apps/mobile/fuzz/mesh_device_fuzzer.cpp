// The node record over any JSON text the service could send, and everything shown of it.
#include <cstdint>

#include "core/errors.h"
#include "devices/mesh_device.h"
#include "net/json_reading.h"

namespace {
const tarnel::Instant kNow{std::chrono::seconds(1'750'000'000)};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarnel::Json node;
  try {
    node = tarnel::readJson({reinterpret_cast<const char*>(data), size});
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
