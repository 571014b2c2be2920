// Finding devices by what their rows show: the name, the mesh address, the DNS name, the
// system label and the system's version. Case and accents are ignored, so "estacion" finds
// "Estación" and "ÉSTA" finds "ésta".
#pragma once

#include <QList>
#include <QString>
#include <QStringMatcher>

#include "devices/mesh_device.h"

namespace tarnel {

// Text as the search compares it: accents dropped (the canonical decomposition without its
// combining marks), then case-folded.
QString searchFolded(QString text);

class DeviceSearch {
 public:
  explicit DeviceSearch(const QString& query = {});

  // A query of only white space finds everything.
  bool isEmpty() const { return folded_.isEmpty(); }

  // What a device is searched by, folded once (a list keeps it beside each row).
  static QString haystack(const MeshDevice& device);
  bool matches(const QString& haystack) const;
  bool matches(const MeshDevice& device) const { return matches(haystack(device)); }

  // `text` for a rich-text label: escaped, with every match of the query in bold.
  QString highlighted(const QString& text) const;

 private:
  QString folded_;
  QStringMatcher matcher_;  // its skip table made once, not per device
};

}  // namespace tarnel
