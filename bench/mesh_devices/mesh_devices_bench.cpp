// From the bytes of a node list answer to what the VPN tab shows: the account client's `nodes`
// over a stand-in transport that hands back the body at once (the UTF-8 check), the reading of
// every node object into its record, then the SSH target and the visible list. 10,000 and
// 100,000 nodes (about 1.7 and 17 MB), medians of 15 runs each, the time per node and the
// ratio of the two per-node times (1.0 is linear): read by the reader that read the list before
// (a reload) and by a new one (the first load). A last case reads the same answer again, as a
// reload does when nothing changed.
// Target: at most 12 ms for 10,000 nodes, linear within 1.3 × per node to 100,000.
#include <benchmark/benchmark.h>

#include <QList>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "devices/device_views.h"
#include "devices/mesh_device.h"
#include "net/account_client.h"
#include "net/https_transport.h"
#include "devices/node_list_reader.h"
#include "nodes_answer.h"

namespace {

using namespace tarnel;
using bench::nodesAnswer;

QCoro::Task<HttpResponse> answer(HttpResponse response) { co_return response; }

AccountApiClient clientAnswering(const QByteArray& body) {
  HttpResponse response;
  response.statusCode = 200;
  response.reason = "OK";
  response.body = body;
  return AccountApiClient(QStringLiteral("https://127.0.0.1:8443"),
                          QStringLiteral("sha256:") + QString(64, QLatin1Char('a')),
                          [response](HttpRequest, QString) { return answer(response); });
}

// The client's `nodes` and the reading of its answer, as the controller's refresh does; run to
// its end when it returns, since the transport answers at once.
QList<MeshDevice> readNodes(const AccountApiClient& client, NodeListReader& reader) {
  QList<MeshDevice> devices;
  [](const AccountApiClient& api, NodeListReader& kept, QList<MeshDevice>& out) -> QCoro::Task<> {
    QCoro::Task<QByteArray> asking = api.nodes(QStringLiteral("token"));
    const QByteArray answer = co_await std::move(asking);
    out = kept.read(answer);
  }(client, reader, devices);
  return devices;
}

// What the VPN tab shows of them: the target once, and the list that includes it.
void deriveViews(const QList<MeshDevice>& devices, benchmark::State& state) {
  const QString meshIP = QStringLiteral("100.64.0.7");
  const MeshDevice target = device_views::sshTargetDevice(devices, meshIP);
  const QList<MeshDevice> visible = device_views::visibleDevices(devices, meshIP, true, target);
  if (devices.isEmpty() || visible.isEmpty()) state.SkipWithError("no devices read");
  benchmark::DoNotOptimize(visible.size());
  benchmark::DoNotOptimize(target.ip().size());
}

void perNode(benchmark::State& state) {
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A list read by the reader that read the one before, as every reload after the first is: the
// answers alternate between two lists that differ in one device.
void BM_NodesFromBytes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const QByteArray body = nodesAnswer(count);
  QByteArray changed = body;
  changed.replace("\"node-0\"", "\"node-X\"");
  const AccountApiClient clients[] = {clientAnswering(body), clientAnswering(changed)};
  NodeListReader reader;
  int turn = 0;
  for (auto _ : state) deriveViews(readNodes(clients[turn++ % 2], reader), state);
  perNode(state);
}

// The same by a new reader each time, as the first load after start-up. The reader goes, with
// the records it keeps, outside the time: a first load frees nothing of a list before it.
void BM_NodesFromBytesFirstRead(benchmark::State& state) {
  const AccountApiClient client = clientAnswering(nodesAnswer(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto reader = std::make_unique<NodeListReader>();
    deriveViews(readNodes(client, *reader), state);
    state.PauseTiming();
    reader.reset();
    state.ResumeTiming();
  }
  perNode(state);
}

void BM_SameAnswerAgain(benchmark::State& state) {
  const QByteArray body = nodesAnswer(static_cast<int>(state.range(0)));
  const AccountApiClient client = clientAnswering(body);
  NodeListReader reader;
  readNodes(client, reader);
  // A body of the same bytes, as a new answer brings it.
  const AccountApiClient again = clientAnswering(QByteArray(body.constData(), body.size()));
  for (auto _ : state) benchmark::DoNotOptimize(readNodes(again, reader).size());
  perNode(state);
}

BENCHMARK(BM_NodesFromBytes)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Repetitions(15);
BENCHMARK(BM_NodesFromBytesFirstRead)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Repetitions(15);
BENCHMARK(BM_SameAnswerAgain)->Arg(10'000)->Unit(benchmark::kMillisecond)->Repetitions(15);

// The console's report, and the per-node ratio of the largest to the smallest list read from
// bytes, from the medians of processor time (on a shared machine the wall time also holds
// the time spent waiting for a processor).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const std::string name = run.benchmark_name();
      const std::size_t slash = name.find('/');
      if (name.rfind("BM_NodesFromBytes", 0) != 0 || slash == std::string::npos) continue;
      const int nodes = std::stoi(name.substr(slash + 1));
      perNodeMs_[name.substr(0, slash)][nodes] = run.GetAdjustedCPUTime() / nodes;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, perNode] : perNodeMs_) {
      if (perNode.size() < 2) continue;
      const auto& [fewest, small] = *perNode.begin();
      const auto& [most, large] = *perNode.rbegin();
      std::printf("%s: per-node ratio %d / %d nodes (medians): %.2f\n", name.c_str(), most, fewest, large / small);
    }
  }

 private:
  std::map<std::string, std::map<int, double>> perNodeMs_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
