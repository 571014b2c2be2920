// A node list answer of any size, shaped like the service's and alike on every run: mixed key
// aliases, a prefix on most addresses, some without DNS name (derived from the host name), a
// few duplicates and a few without address. 10,000 nodes make about 1.7 MB.
#pragma once

#include <QByteArray>
#include <string>

#include "net/json_reading.h"

namespace tarnel::bench {

inline QByteArray nodesAnswer(int count) {
  static const char* const systems[][2] = {{"linux", "Debian 12"}, {"macOS", "14.5"}, {"windows", "11"},
                                           {"iOS", "17.4"},        {"android", "14"},  {"freebsd", ""}};
  static const char* const names[] = {"build-server-", "Laura's MacBook ", "Office Desktop ",
                                      "iPhone de Ana ", "pixel-",           "nas "};
  Json nodes = Json::array();
  for (int i = 0; i < count; ++i) {
    const int kind = i % 6;
    const int host = i % 97 == 0 ? i / 2 : i;  // some repeat an earlier address
    Json node;
    node["ID"] = "node-" + std::to_string(i);
    node[i % 2 ? "Hostname" : "name"] = names[kind] + std::to_string(i);
    if (i % 251 != 0) {
      node["IPAddress"] = "100." + std::to_string(64 + host / 65536 % 64) + "." +
                          std::to_string(host / 256 % 256) + "." + std::to_string(host % 256) +
                          (i % 3 ? "/32" : "");
    }
    if (i % 4 == 0) node["DNSName"] = "Node-" + std::to_string(i) + ".Mesh.Internal.";
    node["OS"] = systems[kind][0];
    node["OSVersion"] = systems[kind][1];
    node["Approved"] = i % 5 != 0;
    node["LastSeen"] = "2026-12-18T" + std::to_string(10 + i % 3) + ":" +
                       std::to_string(10 + i % 50) + ":00." + std::to_string(100 + i % 900) + "Z";
    nodes.push_back(std::move(node));
  }
  return QByteArray::fromStdString(Json{{"data", std::move(nodes)}}.dump());
}

}  // namespace tarnel::bench
