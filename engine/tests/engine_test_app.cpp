// An application library for the engine test: it answers text commands on "test/app" and
// calls the host on the channels the commands name.
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <string>

#include "tarnel/application.h"

namespace {

using tarnel::channels::BinaryMessenger;
using Bytes = BinaryMessenger::Bytes;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string text(const Bytes& data) { return std::string(data.begin(), data.end()); }

// Holds the state behind "test/app". One framesReply slot serves the "frames:" command, so a new
// request takes the place of one still waiting.
struct TestApplication {
  tarnel::ApplicationContext context;
  std::string reportedPlatform;
  // The total since the start, not the number since a request. With 5 frames swapped, "frames:3"
  // is answered "6" at the next swap.
  int frames = 0;
  int framesWanted = 0;
  BinaryMessenger::Reply framesReply;

  void command(const std::string& message, BinaryMessenger::Reply reply) {
    if (message == "arguments") {
      std::string joined;
      for (const QString& argument : context.arguments) joined += argument.toStdString() + "|";
      reply(bytes("[" + joined + "]"));
    } else if (message == "platform") {
      // Remembered so that a later "platform-change" can tell whether the values moved after this
      // answer.
      reportedPlatform = platform();
      reply(bytes(reportedPlatform));
    } else if (message == "platform-change") {
      // Answers with the new values once they differ from those last reported.
      if (platform() != reportedPlatform) {
        reply(bytes(platform()));
        return;
      }
      // The connection sits on the heap because the lambda needs it to disconnect itself, and it
      // is assigned only after the lambda was built.
      auto connection = std::make_shared<QMetaObject::Connection>();
      *connection = QObject::connect(context.platform, &tarnel::PlatformSettings::changed,
                                     context.window, [this, connection, reply] {
                                       // Disconnecting first makes this a single shot, so a
                                       // further change cannot answer the same command again.
                                       QObject::disconnect(*connection);
                                       reply(bytes(platform()));
                                     });
    } else if (message.rfind("call:", 0) == 0) {
      // call:<channel>:<payload> sends payload to the host and reports how the answer came.
      const std::string rest = message.substr(5);
      // Only the first colon after the prefix splits: "call:test/host:a:b" gives channel
      // "test/host" and payload "a:b".
      const std::string channel = rest.substr(0, rest.find(':'));
      const std::string payload = rest.substr(rest.find(':') + 1);
      // Shared because the answer may arrive after this method has returned. It turns true only
      // once send is back, which separates "inside send" from "later".
      auto returned = std::make_shared<bool>(false);
      context.messenger->send(channel, bytes(payload),
                              [returned, reply](std::optional<Bytes> answer) {
                                const std::string when = *returned ? "later" : "inside send";
                                reply(bytes((answer ? "answer " + text(*answer) : "no handler") +
                                            ", " + when));
                              });
      *returned = true;
    } else if (message.rfind("frames:", 0) == 0) {
      framesWanted = std::stoi(message.substr(7));
      framesReply = std::move(reply);
      // Asks for a frame, since an idle window may swap none and the request would then wait.
      context.window->update();
    } else if (message == "close") {
      reply(bytes("closing"));
      context.window->close();
    } else {
      reply(std::nullopt);
    }
  }

  // Joins the three settings into one comparable text: a dark() of 1, a scale of 1.25 and locale
  // ca_ES give "1|1.25|ca_ES".
  std::string platform() const {
    const auto* settings = context.platform;
    return std::to_string(settings->dark()) + "|" +
           QString::number(settings->textScale()).toStdString() + "|" +
           settings->localeName().toStdString();
  }

  void frameSwapped() {
    ++frames;
    if (!framesReply) return;
    if (frames >= framesWanted) {
      // The slot is emptied before the call, so the reply runs once and a request made from inside
      // it is kept.
      std::exchange(framesReply, nullptr)(bytes(std::to_string(frames)));
    } else {
      context.window->update();
    }
  }
};

bool start(tarnel::ApplicationContext* context, const std::string& name) {
  auto* app = new TestApplication{*context, {}, 0, 0, nullptr};  // lives as long as the window
  new QQuickItem(context->window->contentItem());
  QObject::connect(context->window, &QObject::destroyed, [app] { delete app; });
  // With a threaded render loop the signal comes from the render thread. The queued connection
  // moves the count and the reply to the window's thread.
  QObject::connect(context->window, &QQuickWindow::frameSwapped, context->window,
                   [app] { app->frameSwapped(); }, Qt::QueuedConnection);
  context->messenger->setHandler("test/app", [app, name](Bytes message, BinaryMessenger::Reply reply) {
    if (text(message) == "name")
      reply(bytes(name));
    else
      app->command(text(message), std::move(reply));
  });
  return true;
}

}  // namespace

extern "C" Q_DECL_EXPORT bool tarnel_application_main(tarnel::ApplicationContext* context) {
  return start(context, "default");
}

// Calls the host at once, before any frame: "first", then "second".
extern "C" Q_DECL_EXPORT bool tarnel_test_early_calls_main(tarnel::ApplicationContext* context) {
  // The handler on "test/app" is installed before the early calls go out.
  if (!start(context, "early")) return false;
  for (const char* call : {"first", "second"})
    context->messenger->send("test/host", bytes(call), [](std::optional<Bytes>) {});
  return true;
}

extern "C" Q_DECL_EXPORT bool tarnel_test_alternate_main(tarnel::ApplicationContext* context) {
  return start(context, "alternate");
}

// Reports a failed start without touching the context, so no handler or object is left behind.
extern "C" Q_DECL_EXPORT bool tarnel_test_failing_main(tarnel::ApplicationContext*) {
  return false;
}
