// One full pinned exchange on loopback (TCP connect, TLS handshake, pin check, request,
// answer), ours against libcurl making the same request to the same local account service in
// the same process: a fresh connection and a full handshake every time on both sides (no
// connection reuse, no session resumption), taken in turn, one of each per round. Wall time and
// the processor time of the calling thread (where both sides do all their work).
//
//   tarnel-bench-transport [RUNS] [NODES]     (default 200; GET /me)
//
// With NODES, the request is the node list, which the service answers with that many nodes
// (bench/nodes_answer.h; 10000 make about 1.7 MB): what a large answer costs to receive,
// decrypt and read.
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "account_service_process.h"
#include "net/account_client.h"
#include "net/https_transport.h"
#include "net/tls_pin.h"
#include "net/tls_session.h"
#include "nodes_answer.h"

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

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The service's node list replaced by one of `count` nodes.
QByteArray nodeListRule(int count) {
  const QJsonObject rule{{QStringLiteral("path"), QStringLiteral("/api/v1/account/nodes")},
                         {QStringLiteral("method"), QStringLiteral("GET")},
                         {QStringLiteral("status"), 200},
                         {QStringLiteral("body"), QString::fromUtf8(bench::nodesAnswer(count))}};
  return QJsonDocument(rule).toJson(QJsonDocument::Compact);
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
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

struct Negotiated {
  QString protocol;
  QString cipher;
  bool operator==(const Negotiated&) const = default;
};

// What our side negotiates: a handshake of the transport's own kind of session.
Negotiated oursNegotiates(const QUrl& url) {
  const std::unique_ptr<TlsSession> session = TlsSession::create(url.host());
  if (!session) die(QStringLiteral("probe: no TLS session"));
  QTcpSocket socket;
  socket.setProxy(QNetworkProxy::NoProxy);
  socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
  if (!socket.waitForConnected(10000)) die(QStringLiteral("probe: ") + socket.errorString());
  QByteArray ignored;
  for (TlsSession::State state = session->advance(ignored); state != TlsSession::State::Established;
       state = session->advance(ignored)) {
    if (state != TlsSession::State::Handshaking) die(QStringLiteral("probe: ") + session->error());
    socket.write(session->takeOutgoing());
    if (!socket.waitForReadyRead(10000)) die(QStringLiteral("probe: ") + socket.errorString());
    session->receive(socket.read(socket.bytesAvailable()));
  }
  return {session->protocol(), session->cipher()};
}

// libcurl the way `curl -k --pinnedpubkey --no-sessionid --http1.1 --noproxy '*'` works, plus
// a new connection every time and none kept.
class CurlClient {
 public:
  CurlClient(const QUrl& url, const QString& pin, const HttpHeaders& headers)
      : handle_(curl_easy_init(), curl_easy_cleanup) {
    if (!handle_) die(QStringLiteral("curl_easy_init failed"));
    url_ = url.toString(QUrl::FullyEncoded).toUtf8();
    pinned_ = "sha256//" + QByteArray::fromHex(pin.mid(7).toLatin1()).toBase64();
    for (const auto& [name, value] : headers) list_ = curl_slist_append(list_, name + ": " + value);
    CURL* h = handle_.get();
    curl_easy_setopt(h, CURLOPT_URL, url_.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list_);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, pinned_.constData());
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlClient::received);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  }
  ~CurlClient() { curl_slist_free_all(list_); }
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  // One exchange; its status code.
  long get() {
    body_.resize(0);  // keeps its room from the last answer
    const CURLcode result = curl_easy_perform(handle_.get());
    if (result != CURLE_OK) die(QStringLiteral("curl: ") + QString::fromUtf8(curl_easy_strerror(result)));
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
  const Negotiated& negotiated() const { return negotiated_; }

 private:
  // The TLS session is only there while the transfer runs: read what it agreed on here.
  static size_t received(char* data, size_t size, size_t count, void* self) {
    auto* client = static_cast<CurlClient*>(self);
    client->body_.append(data, static_cast<qsizetype>(size * count));
    const curl_tlssessioninfo* info = nullptr;
    if (curl_easy_getinfo(client->handle_.get(), CURLINFO_TLS_SSL_PTR, &info) == CURLE_OK && info &&
        info->backend == CURLSSLBACKEND_OPENSSL) {
      const SSL* ssl = static_cast<const SSL*>(info->internals);
      client->negotiated_ = {QString::fromLatin1(SSL_get_version(ssl)),
                             QString::fromLatin1(SSL_CIPHER_get_name(SSL_get_current_cipher(ssl)))};
    }
    return size * count;
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle_;
  QByteArray url_;
  QByteArray pinned_;
  curl_slist* list_ = nullptr;
  QByteArray body_;
  Negotiated negotiated_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int nodes = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
  const QString pin = QStringLiteral(TARNEL_DEV_PIN);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) die(QStringLiteral("curl_global_init failed"));

  testing::AccountServiceProcess service;
  if (!service.running()) die(QStringLiteral("the account service did not start"));
  const AccountApiClient api(service.base(), pin);
  const QString email = QStringLiteral("bench@example.org");
  run(api.requestOTP(email));
  const QString token = run(api.verifyOTP(email, service.waitForCode(email), QStringLiteral("Bench"))).token;
  QByteArray refused;
  if (nodes > 0 && !service.addFault(nodeListRule(nodes), &refused))
    die(QStringLiteral("the service refused the node list: ") + QString::fromUtf8(refused));

  QUrl url(service.base());
  url.setPath(nodes > 0 ? QStringLiteral("/api/v1/account/nodes") : QStringLiteral("/api/v1/account/me"));
  const HttpRequest request{"GET", url,
                            {{"accept", "application/json"}, {"authorization", "Bearer " + token.toUtf8()}},
                            std::nullopt};
  CurlClient curl(url, pin, request.headers);

  std::vector<double> ours, theirs, ratios, oursCpu, theirsCpu;
  qsizetype bodyBytes = 0;
  for (int i = -5; i < runs; ++i) {  // the first five warm up both sides
    const PinnedHttpClient client = createPinnedHttpClient(pin);
    QElapsedTimer clock;
    double cpu = threadCpuMs();
    clock.start();
    const HttpResponse response = run(client.send(request));
    const double oursMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double oursCpuMs = threadCpuMs() - cpu;
    if (response.statusCode != 200) die(QStringLiteral("status %1").arg(response.statusCode));
    bodyBytes = response.body.size();

    cpu = threadCpuMs();
    clock.restart();
    const long status = curl.get();
    const double curlMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double curlCpuMs = threadCpuMs() - cpu;
    if (status != 200) die(QStringLiteral("curl got status %1").arg(status));
    if (i < 0) continue;
    ours.push_back(oursMs);
    theirs.push_back(curlMs);
    ratios.push_back(oursMs / curlMs);
    oursCpu.push_back(oursCpuMs);
    theirsCpu.push_back(curlCpuMs);
  }

  const Negotiated negotiated = oursNegotiates(url);
  if (!(negotiated == curl.negotiated())) {
    die(QStringLiteral("the two sides negotiated differently: ours %1 %2, curl %3 %4")
            .arg(negotiated.protocol, negotiated.cipher, curl.negotiated().protocol, curl.negotiated().cipher));
  }
  const double oursMedian = median(ours), curlMedian = median(theirs);
  std::printf("Pinned HTTPS exchange on loopback, fresh connection and full handshake each, %s %s,\n"
              "medians of %d taken in turn (connect, handshake, pin check, GET %s, answer of %lld bytes):\n",
              qPrintable(negotiated.protocol), qPrintable(negotiated.cipher), runs, qPrintable(url.path()),
              static_cast<long long>(bodyBytes));
  std::printf("  %-30s %8.3f ms  (p10 %.3f, p90 %.3f), processor %.3f ms\n", "tarnel PinnedHttpClient",
              oursMedian, percentile(ours, 0.1), percentile(ours, 0.9), median(oursCpu));
  std::printf("  %-30s %8.3f ms  (p10 %.3f, p90 %.3f), processor %.3f ms\n", "libcurl, fresh connections",
              curlMedian, percentile(theirs, 0.1), percentile(theirs, 0.9), median(theirsCpu));
  std::printf("  %-30s %8.3f\n", "ratio of the medians", oursMedian / curlMedian);
  std::printf("  %-30s %8.3f\n", "median of the round ratios", median(ratios));
  curl_global_cleanup();
  return 0;
}
