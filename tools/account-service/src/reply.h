#pragma once
// One HTTP answer of the service, independent of the server library that sends it.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <nlohmann/json.hpp>

#include <string_view>

namespace tarnel::service {

using Json = nlohmann::ordered_json;

struct Reply {
  int status = 200;
  QByteArray body;
  QByteArray contentType;  // empty: no Content-Type header
  QList<QPair<QByteArray, QByteArray>> headers;

  static Reply json(int status, const Json &value);
  // {"error": message}, the shape clients read their error text from.
  static Reply error(int status, std::string_view message);
  static Reply noContent();
};

}  // namespace tarnel::service
