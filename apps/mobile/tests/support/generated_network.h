// A mesh of any size, alike on every run: the benchmarks' devices and the tests of long lists.
// Device i is "device-i" at 100.x.y.z, with one of five systems; every fourth is online.
#pragma once

#include <QList>

#include "devices/mesh_device.h"

namespace tarnel::test {

inline QList<MeshDevice> generatedNetwork(int count) {
  static const char* const systems[] = {"linux", "macOS", "iOS", "windows", "android"};
  QList<MeshDevice> list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    list.append(MeshDevice(QStringLiteral("n%1").arg(i), QStringLiteral("device-%1").arg(i),
                           QStringLiteral("100.%1.%2.%3").arg(64 + i / 65536 % 64).arg(i / 256 % 256).arg(i % 256),
                           QStringLiteral("device-%1.mesh.internal").arg(i), i % 3 != 0, i % 4 == 0,
                           QString::fromLatin1(systems[i % 5]), QStringLiteral("1.0"), currentInstant()));
  }
  return list;
}

}  // namespace tarnel::test
