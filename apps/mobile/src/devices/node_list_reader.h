// The body of the account service's `nodes` answer read into device records.
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>

#include "devices/mesh_device.h"

namespace simdjson::dom {
class parser;
}  // namespace simdjson::dom

namespace tarnel {

// Reads the objects of the answer's "data" list in order (an item that is not an object reads
// as an empty one; an answer without such a list has none). The text is read by a fast reader;
// text it refuses, and values it has no text form for, are read by readJson, whose errors
// (FormatException) are the reading's. A body equal to the last one read is not read again:
// its records come back with `online` brought up to date.
class NodeListReader {
 public:
  NodeListReader();
  ~NodeListReader();

  // `body` is the answer's, UTF-8 (isUtf8; AccountApiClient::nodes).
  QList<MeshDevice> read(const QByteArray& body, Instant now = currentInstant());

 private:
  QList<MeshDevice> readDevices(const QByteArray& body, Instant now);

  // Kept with its buffers, sized for the largest answer read so far.
  std::unique_ptr<simdjson::dom::parser> parser_;
  QByteArray lastBody_;
  QList<MeshDevice> lastDevices_;
};

namespace detail {

// The node list of an answer's text (nonBlankText of its body) as the text reader (readJson)
// alone reads it: what the fast reader falls back to, and what it must always agree with.
QList<MeshDevice> textReaderNodes(std::string_view text, Instant now);

}  // namespace detail

}  // namespace tarnel
