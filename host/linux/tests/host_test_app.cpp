// A scripted application library for the host tests: it records its entry-point arguments,
// makes the calls listed in $TARNEL_TEST_SCRIPT one after the other, writes every reply as a
// line to $TARNEL_TEST_REPLIES, then the window's title, size and visibility, and closes the
// window.
//
// Script lines: [&][storage ]METHOD|ARGUMENT. The call goes to the VPN channel, or with
// "storage " to the secure-storage channel. With a leading "&" the next line follows at once,
// and the call's reply is not written. ARGUMENT is "none" (null), "url:TEXT" ({"url": TEXT}),
// "url-number" ({"url": 42}), "text:TEXT" (TEXT itself), "key:KEY" ({"key": KEY}) or
// "entry:KEY=VALUE" ({"key": KEY, "value": VALUE}).
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarnel/application.h"
#include "tarnel/channels/method_channel.h"

namespace {

using namespace tarnel::channels;

std::string render(const EncodableValue& value) {
  if (value.isNull()) return "null";
  if (const auto* b = value.as<bool>()) return *b ? "true" : "false";
  if (std::int64_t n = 0; value.integer(n)) return std::to_string(n);
  if (const auto* d = value.as<double>()) return std::to_string(*d);
  if (const auto* s = value.as<std::string>()) return "\"" + *s + "\"";
  std::string out;
  if (const auto* list = value.as<EncodableList>()) {
    for (const auto& item : *list) out += (out.empty() ? "" : ",") + render(item);
    return "[" + out + "]";
  }
  for (const auto& [key, item] : *value.as<EncodableMap>())
    out += (out.empty() ? "" : ",") + render(key) + ":" + render(item);
  return "{" + out + "}";
}

std::string render(const MethodResponse& response) {
  if (const auto* success = std::get_if<MethodSuccess>(&response))
    return "success " + render(success->value);
  if (const auto* error = std::get_if<MethodError>(&response))
    return "error " + error->code + " " + error->message.value_or("(no message)") + " " +
           render(error->details);
  return "not implemented";
}

EncodableValue argument(const std::string& form) {
  if (form.rfind("url:", 0) == 0) return EncodableMap{{"url", form.substr(4)}};
  if (form == "url-number") return EncodableMap{{"url", std::int32_t{42}}};
  if (form.rfind("text:", 0) == 0) return form.substr(5);
  if (form.rfind("key:", 0) == 0) return EncodableMap{{"key", form.substr(4)}};
  if (form.rfind("entry:", 0) == 0) {
    const auto equals = form.find('=');
    return EncodableMap{{"key", form.substr(6, equals - 6)}, {"value", form.substr(equals + 1)}};
  }
  return EncodableValue();
}

struct Script {
  std::unique_ptr<MethodChannel> channel;
  std::unique_ptr<MethodChannel> storage;
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::ofstream replies;
  QQuickWindow* window = nullptr;

  void step() {
    if (next == lines.size()) {
      replies << "window " << window->title().toStdString() << " " << window->width() << "x"
              << window->height() << (window->isVisible() ? " shown" : " hidden") << '\n';
      replies.flush();
      window->close();
      return;
    }
    std::string line = lines[next++];
    const bool waits = line.front() != '&';
    if (!waits) line.erase(0, 1);
    MethodChannel* target = channel.get();
    if (line.rfind("storage ", 0) == 0) {
      target = storage.get();
      line.erase(0, 8);
    }
    const auto bar = line.find('|');
    target->invokeMethod(line.substr(0, bar), argument(line.substr(bar + 1)),
                         [this, waits](MethodResponse response) {
                           if (!waits) return;
                           replies << render(response) << '\n';
                           step();
                         });
    // From the event loop, as a user's next action comes: the window is shown by then.
    if (!waits) QTimer::singleShot(0, window, [this] { step(); });
  }
};

}  // namespace

extern "C" Q_DECL_EXPORT bool tarnel_application_main(tarnel::ApplicationContext* context) {
  const char* scriptPath = std::getenv("TARNEL_TEST_SCRIPT");
  const char* repliesPath = std::getenv("TARNEL_TEST_REPLIES");
  if (scriptPath == nullptr || repliesPath == nullptr) return false;

  // Replies may arrive until the engine goes, so the script lives as long as the process and
  // is released at its exit. The engine calls this entry point once.
  static Script script;
  std::ifstream in(scriptPath);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) script.lines.push_back(line);
  script.replies.open(repliesPath);
  script.window = context->window;
  script.channel = std::make_unique<MethodChannel>(*context->messenger, "com.tarnel.mobile/vpn");
  script.storage =
      std::make_unique<MethodChannel>(*context->messenger, "com.tarnel.mobile/secure_storage");

  std::string arguments;
  for (const QString& a : context->arguments) arguments += "[" + a.toStdString() + "]";
  script.replies << "arguments " << arguments << '\n';

  new QQuickItem(context->window->contentItem());
  script.step();
  return true;
}
