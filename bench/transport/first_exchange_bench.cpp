// The one-time cost of the TLS layer in a process's first pinned exchange: the first three
// exchanges with the local account service (each a fresh connection, full handshake, pin check,
// GET /api/v1/account/me, answer), timed in wall and UI-thread processor time. Each run is a new
// process; runs without and with the warm-up that start-up begins when a session is likely
// (given the time to end, as building the screens and the keyring's answer give it there) are
// started in turn.
//
//   tarnel-bench-first-exchange [RUNS]     (default 15)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "account_service_process.h"
#include "net/https_transport.h"
#include "net/tls_pin.h"
#include "net/tls_warm_up.h"

namespace {

using namespace tarnel;

constexpr int kExchanges = 3;

[[noreturn]] void die(const QString& why) {
  std::fprintf(stderr, "tarnel-bench-first-exchange: %s\n", qPrintable(why));
  std::exit(1);
}

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One exchange to its end on a nested event loop; any failure ends the benchmark.
void exchange(const HttpRequest& request) {
  const PinnedHttpClient client = createPinnedHttpClient(QStringLiteral(TARNEL_DEV_PIN));
  std::optional<int> status;
  QString error;
  auto body = [&]() -> QCoro::Task<> {
    try {
      const HttpResponse response = co_await client.send(request);
      status = response.statusCode;
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
      status = 0;
    }
  };
  auto task = body();
  while (!status) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (*status != 401) die(error.isEmpty() ? QStringLiteral("status %1").arg(*status) : error);
}

// A child's run: "wall cpu" of each exchange in turn, after the warm-up's wall time when asked.
int measure(const QString& base, bool warm) {
  QUrl url(base);
  url.setPath(QStringLiteral("/api/v1/account/me"));
  // Unsigned, so the service answers 401 without a sign-in: the exchange is the same.
  const HttpRequest request{"GET", url, {{"accept", "application/json"}}, std::nullopt};
  QElapsedTimer clock;
  if (warm) {
    clock.start();
    TlsWarmUp::start();
    if (!TlsWarmUp::wait()) die(QStringLiteral("the warm-up found no TLS backend"));
    std::printf("%.3f ", static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  for (int i = 0; i < kExchanges; ++i) {
    clock.start();
    const double cpu = threadCpuMs();
    exchange(request);
    std::printf("%.3f %.3f ", static_cast<double>(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu);
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == QLatin1String("--child")) {
    return measure(args[3], args[2] == QLatin1String("warm"));
  }
  const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 15;

  testing::AccountServiceProcess service;
  if (!service.running()) die(QStringLiteral("the account service did not start"));
  std::map<bool, std::vector<std::vector<double>>> results;  // per mode, per column
  for (int i = -1; i < runs; ++i) {  // the first round warms the disk cache
    for (const bool warm : {false, true}) {
      QProcess child;
      child.start(app.applicationFilePath(),
                  {QStringLiteral("--child"), warm ? QStringLiteral("warm") : QStringLiteral("cold"),
                   service.base()});
      if (!child.waitForFinished(30000) || child.exitCode() != 0) die(QStringLiteral("a run failed"));
      if (i < 0) continue;
      const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
      auto& columns = results[warm];
      columns.resize(static_cast<std::size_t>(fields.size()));
      for (qsizetype f = 0; f < fields.size(); ++f) columns[static_cast<std::size_t>(f)].push_back(fields[f].toDouble());
    }
  }

  std::printf("First pinned exchanges of a process with the local account service, medians of %d runs\n"
              "started in turn (wall ms / UI-thread processor ms):\n", runs);
  for (const bool warm : {false, true}) {
    const auto& columns = results[warm];
    std::size_t c = 0;
    std::printf("  %-22s", warm ? "after the warm-up" : "without a warm-up");
    if (warm) std::printf("  warm-up %6.2f wall", median(columns[c++]));
    else std::printf("  %19s", "");
    for (int e = 1; e <= kExchanges; ++e, c += 2) {
      std::printf("  #%d %6.2f / %5.2f", e, median(columns[c]), median(columns[c + 1]));
    }
    std::printf("\n");
  }
  return 0;
}
