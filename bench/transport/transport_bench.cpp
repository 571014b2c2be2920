// One full pinned exchange on loopback (TCP connect, TLS handshake, pin check, request,
// answer), timed many times against curl doing the same request to the same local account
// service in the same run.
//
//   tarnel-bench-transport [RUNS]     (default 200)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "net/account_client.h"
#include "account_service_process.h"
#include "net/https_transport.h"
#include "net/tls_pin.h"

namespace {

using namespace tarnel;

[[noreturn]] void die(const QString& why) {
  std::fprintf(stderr, "tarnel-bench-transport: %s\n", qPrintable(why));
  std::exit(1);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs `task` to its end on a nested event loop; errors end the benchmark.
template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<T> result;
  QString error;
  bool done = false;
  auto body = [&]() -> QCoro::Task<> {
    try {
      result.emplace(co_await std::move(task));
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    done = true;
  };
  auto wrapper = body();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!error.isEmpty()) die(error);
  return std::move(*result);
}

void run(QCoro::Task<> task) {
  run([](QCoro::Task<> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  }(std::move(task)));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const QString pin = QStringLiteral(TARNEL_DEV_PIN);

  testing::AccountServiceProcess service;
  if (!service.running()) die(QStringLiteral("the account service did not start"));
  const AccountApiClient api(service.base(), pin);
  const QString email = QStringLiteral("bench@example.org");
  run(api.requestOTP(email));
  const QString token = run(api.verifyOTP(email, service.waitForCode(email), QStringLiteral("Bench"))).token;

  QUrl url(service.base());
  url.setPath(QStringLiteral("/api/v1/account/me"));
  const HttpRequest request{"GET", url,
                            {{"accept", "application/json"}, {"authorization", "Bearer " + token.toUtf8()}},
                            std::nullopt};
  const QString spkiBase64 = QString::fromLatin1(QByteArray::fromHex(pin.mid(7).toLatin1()).toBase64());
  const QStringList curlArguments{QStringLiteral("-s"), QStringLiteral("-k"), QStringLiteral("--http1.1"),
                                  QStringLiteral("--noproxy"), QStringLiteral("*"),
                                  QStringLiteral("--pinnedpubkey"), QStringLiteral("sha256//") + spkiBase64,
                                  QStringLiteral("-H"), QStringLiteral("accept: application/json"),
                                  QStringLiteral("-H"), QStringLiteral("authorization: Bearer ") + token,
                                  QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                  QStringLiteral("-w"), QStringLiteral("%{http_code} %{time_total}"),
                                  url.toString()};

  std::vector<double> ours, curlTotal, curlWall;
  for (int i = -5; i < runs; ++i) {  // the first five warm up both sides
    const PinnedHttpClient client = createPinnedHttpClient(pin);
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = run(client.send(request));
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (response.statusCode != 200) die(QStringLiteral("status %1").arg(response.statusCode));

    QProcess curl;
    clock.restart();
    curl.start(QStringLiteral("curl"), curlArguments);
    if (!curl.waitForFinished(10000) || curl.exitCode() != 0) die(QStringLiteral("curl failed"));
    const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const QStringList out = QString::fromLatin1(curl.readAllStandardOutput()).split(QLatin1Char(' '));
    if (out.value(0) != QLatin1String("200")) die(QStringLiteral("curl got ") + out.value(0));
    if (i < 0) continue;
    ours.push_back(ms);
    curlTotal.push_back(out.value(1).toDouble() * 1000);
    curlWall.push_back(wall);
  }

  const double oursMedian = median(ours), curlMedian = median(curlTotal);
  std::printf("Pinned HTTPS exchange on loopback, medians of %d (connect, handshake, pin check, GET /me):\n", runs);
  std::printf("  %-34s %8.2f ms\n", "tarnel PinnedHttpClient", oursMedian);
  std::printf("  %-34s %8.2f ms\n", "curl --pinnedpubkey (time_total)", curlMedian);
  std::printf("  %-34s %8.2f ms\n", "curl process, start to exit", median(curlWall));
  std::printf("  %-34s %8.2f\n", "ratio tarnel / curl time_total", oursMedian / curlMedian);
  return 0;
}
