// Reading a node list and deriving what the VPN tab shows: fromJson of every node object,
// then the visible list and the SSH target. Run with the defaults below it reports the
// median of 15 runs for 1k, 10k and 100k nodes and the fitted growth (expected O(N)).
// Target: under 20 ms for 10,000 nodes.
#include <benchmark/benchmark.h>

#include <QList>
#include <string>
#include <vector>

#include "devices/device_views.h"
#include "devices/mesh_device.h"

namespace {

using Json = nlohmann::ordered_json;

const char* const kSystems[][2] = {{"linux", "Debian 12"}, {"macOS", "14.5"}, {"windows", "11"},
                                   {"iOS", "17.4"},        {"android", "14"},  {"freebsd", ""}};
const char* const kNames[] = {"build-server-", "Laura's MacBook ", "Office Desktop ", "iPhone de Ana ",
                              "pixel-", "nas "};

// Node objects shaped like the service's: mixed key aliases, a prefix on most addresses, some
// without DNS name (derived from the host name), a few duplicates and a few without address.
std::vector<Json> nodeObjects(int count) {
  std::vector<Json> nodes;
  nodes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int kind = i % 6;
    const int host = i % 97 == 0 ? i / 2 : i;  // some repeat an earlier address
    Json node;
    node["ID"] = "node-" + std::to_string(i);
    node[i % 2 ? "Hostname" : "name"] = kNames[kind] + std::to_string(i);
    if (i % 251 != 0) {
      node["IPAddress"] = "100." + std::to_string(64 + host / 65536 % 64) + "." +
                          std::to_string(host / 256 % 256) + "." + std::to_string(host % 256) +
                          (i % 3 ? "/32" : "");
    }
    if (i % 4 == 0) node["DNSName"] = "Node-" + std::to_string(i) + ".Mesh.Internal.";
    node["OS"] = kSystems[kind][0];
    node["OSVersion"] = kSystems[kind][1];
    node["Approved"] = i % 5 != 0;
    node["LastSeen"] = "2026-12-18T" + std::to_string(10 + i % 3) + ":" +
                       std::to_string(10 + i % 50) + ":00." + std::to_string(100 + i % 900) + "Z";
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void BM_NodeListToViews(benchmark::State& state) {
  const std::vector<Json> nodes = nodeObjects(static_cast<int>(state.range(0)));
  const QString meshIP = QStringLiteral("100.64.0.7");
  for (auto _ : state) {
    QList<tarnel::MeshDevice> devices;
    devices.reserve(static_cast<qsizetype>(nodes.size()));
    for (const Json& node : nodes) devices.append(tarnel::MeshDevice::fromJson(node));
    // As the VPN tab reads them: the target once, and the list that includes it.
    const tarnel::MeshDevice target = tarnel::device_views::sshTargetDevice(devices, meshIP);
    const QList<tarnel::MeshDevice> visible =
        tarnel::device_views::visibleDevices(devices, meshIP, true, target);
    benchmark::DoNotOptimize(visible.size());
    benchmark::DoNotOptimize(target.ip().size());
  }
  state.SetComplexityN(state.range(0));
  // Time per node: flat across sizes when the cost grows linearly.
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_NodeListToViews)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
