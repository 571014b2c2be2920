// The account client's reading of any answer, through a transport that hands it back at once:
// the first two bytes pick the status, the rest is the body. Every operation may only succeed
// or fail with the errors it documents.
#include <QCoroTask>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/errors.h"
#include "devices/mesh_device.h"
#include "devices/node_list_reader.h"
#include "net/account_client.h"
#include "net/https_transport.h"

using namespace tarnel;

namespace {

QCoro::Task<HttpResponse> answer(HttpResponse response) { co_return response; }

// The stand-in transport answers at once, so the whole operation has run when this returns.
template <typename T>
void check(QCoro::Task<T> operation) {
  [](QCoro::Task<T> task) -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (const FormatException&) {
    } catch (const AccountApiException&) {
    } catch (const std::exception& error) {
      std::fprintf(stderr, "undocumented error: %s\n", error.what());
      std::abort();
    }
  }(std::move(operation));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  HttpResponse response;
  response.statusCode = 100 + (data[0] | (data[1] << 8)) % 500;
  response.reason = "Fuzz";
  response.body = QByteArray(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
  const AccountApiClient client(QStringLiteral("https://127.0.0.1:8443"),
                                QStringLiteral("sha256:") + QString(64, QLatin1Char('a')),
                                [response](HttpRequest, QString) { return answer(response); });
  const QString token = QStringLiteral("token");
  check(client.me(token));
  check(client.preferences(token));
  check(client.verifyOTP(QStringLiteral("ana@example.org"), QStringLiteral("123456"), QString()));
  check(client.createEnrollmentKey(token));
  check(client.logout(token));
  check([](QCoro::Task<QByteArray> nodes) -> QCoro::Task<> {
    const QByteArray answer = co_await std::move(nodes);
    for (const MeshDevice& node : NodeListReader().read(answer)) node.subtitle();
  }(client.nodes(token)));
  return 0;
}
