#include "devices/node_list_reader.h"

#include <simdjson.h>
#include <utility>

#include "net/json_reading.h"

namespace tarnel {

namespace {

// The value of the last `key` of an object (the text reader keeps the last of equal keys).
std::optional<simdjson::dom::element> lastValue(const simdjson::dom::object& object, std::string_view key) {
  std::optional<simdjson::dom::element> found;
  for (const simdjson::dom::key_value_pair field : object) {
    if (field.key == key) found = field.value;
  }
  return found;
}

// The records by the fast reader, or nothing when a node holds a value it cannot give the
// text form of.
std::optional<QList<MeshDevice>> fastReaderDevices(const simdjson::dom::element& root, Instant now) {
  simdjson::dom::object answer;
  if (root.get_object().get(answer) != simdjson::SUCCESS) return QList<MeshDevice>();
  const std::optional<simdjson::dom::element> data = lastValue(answer, "data");
  simdjson::dom::array items;
  if (!data || data->get_array().get(items) != simdjson::SUCCESS) return QList<MeshDevice>();
  QList<MeshDevice> devices;
  devices.reserve(static_cast<qsizetype>(items.size()));
  SharedTexts texts;
  for (const simdjson::dom::element item : items) {
    simdjson::dom::object node;
    if (item.get_object().get(node) != simdjson::SUCCESS) {
      devices.append(MeshDevice::fromJson(Json::object(), now));
      continue;
    }
    std::optional<MeshDevice> device = MeshDevice::fromFastJson(node, now, texts);
    if (!device) return std::nullopt;
    devices.append(std::move(*device));
  }
  return devices;
}

}  // namespace

namespace detail {

QList<MeshDevice> textReaderNodes(std::string_view text, Instant now) {
  const Json answer = readJson(text);
  QList<MeshDevice> devices;
  if (!answer.is_object()) return devices;
  const auto data = answer.find("data");
  if (data == answer.end() || !data->is_array()) return devices;
  devices.reserve(static_cast<qsizetype>(data->size()));
  for (const Json& item : *data) devices.append(MeshDevice::fromJson(item.is_object() ? item : Json::object(), now));
  return devices;
}

}  // namespace detail

NodeListReader::NodeListReader() : parser_(std::make_unique<simdjson::dom::parser>()) {}

NodeListReader::~NodeListReader() = default;

QList<MeshDevice> NodeListReader::readDevices(const QByteArray& body, Instant now) {
  const std::optional<std::string_view> text = nonBlankText(body);
  if (!text) return {};
  // The fast reader is made to refuse text deeper than readJson takes, as it reads and before
  // any value of that depth exists; such text goes to readJson, which says where. (Its buffers
  // grow with the answers and keep that depth.)
  simdjson::dom::element root;
  const bool parsed =
      (parser_->capacity() > 0 || parser_->allocate(text->size(), kMaxJsonDepth) == simdjson::SUCCESS) &&
      parser_->parse(text->data(), text->size()).get(root) == simdjson::SUCCESS;
  if (parsed) {
    if (std::optional<QList<MeshDevice>> devices = fastReaderDevices(root, now)) return std::move(*devices);
  }
  return detail::textReaderNodes(*text, now);
}

QList<MeshDevice> NodeListReader::read(const QByteArray& body, Instant now) {
  if (body == lastBody_) {
    // Only the records whose `online` changed are replaced: an unchanged list stays the list
    // returned last time (shared, not copied).
    for (qsizetype i = 0; i < lastDevices_.size(); ++i) {
      const MeshDevice& device = std::as_const(lastDevices_)[i];
      const bool online = device.onlineAt(now);
      if (device.online() != online) lastDevices_[i] = device.withOnline(online);
    }
    return lastDevices_;
  }
  QList<MeshDevice> devices = readDevices(body, now);
  lastBody_ = body;
  lastDevices_ = devices;
  return devices;
}

}  // namespace tarnel
