// The engine as a host sees it: only the C API of tarnel/engine.h, offscreen, with the test
// application library on the other side of the channels.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "renderer.h"
#include "tarnel/engine.h"
#include "view_geometry.h"

namespace {

using Answer = std::optional<std::string>;

// One engine with its view, and the host's side of the test channels.
class Host {
 public:
  explicit Host(std::vector<std::string> arguments = {}, const char* entryPoint = nullptr,
                const char* library = TEST_APPLICATION)
      : arguments_(std::move(arguments)) {
    for (const auto& argument : arguments_) argv_.push_back(argument.c_str());
    TarnelEngineSettings settings{};
    settings.struct_size = sizeof settings;
    settings.application_library = library;
    settings.entry_point = entryPoint;
    settings.entry_argument_count = static_cast<int>(argv_.size());
    settings.entry_arguments = argv_.data();
    TarnelEngine* engine = tarnel_engine_create(&settings);
    if (engine == nullptr) return;
    messenger_ = tarnel_engine_messenger(engine);
    controller_ = tarnel_view_controller_create(1100, 760, engine);
  }
  ~Host() {
    if (controller_ != nullptr) tarnel_view_controller_destroy(controller_);
  }

  bool hasView() const { return controller_ != nullptr; }
  TarnelEngine* engine() { return tarnel_view_controller_engine(controller_); }
  TarnelMessenger* messenger() { return messenger_; }

  // Sends text to the application; then runs with the answer (nullopt: no handler).
  void send(const std::string& channel, const std::string& text,
            std::function<void(Answer)> then) {
    auto* pending = new Pending{std::move(then), false};
    ASSERT_TRUE(tarnel_messenger_send(messenger_, channel.c_str(),
                                      reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                      &Host::replied, pending));
    EXPECT_FALSE(pending->answered) << "the reply came inside send";
    pending->sent = true;
  }

  // Runs the event loop until the application closes its window.
  int run() {
    tarnel_view_show(tarnel_view_controller_view(controller_));
    return tarnel_engine_run(engine());
  }

 private:
  struct Pending {
    std::function<void(Answer)> then;
    bool sent;
    bool answered = false;
  };
  static void replied(const uint8_t* data, size_t size, void* userData) {
    auto* pending = static_cast<Pending*>(userData);
    pending->answered = true;
    if (!pending->sent) return;  // reported by send
    pending->then(data == nullptr ? Answer() : Answer(std::string(data, data + size)));
    delete pending;
  }

  std::vector<std::string> arguments_;
  std::vector<const char*> argv_;
  TarnelMessenger* messenger_ = nullptr;
  TarnelViewController* controller_ = nullptr;
};

// The host's handler on "test/host": answers "host saw <message>".
// A handle answers once: a second answer is refused.
void answerLater(TarnelMessenger* messenger, const TarnelMessage* message, void*) {
  const std::string reply = "host saw " + std::string(message->message,
                                                      message->message + message->message_size);
  const auto* data = reinterpret_cast<const uint8_t*>(reply.data());
  EXPECT_TRUE(tarnel_messenger_send_response(messenger, message->response_handle, data,
                                             reply.size()));
  EXPECT_FALSE(tarnel_messenger_send_response(messenger, message->response_handle, data,
                                              reply.size()));
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { alarm(30); }  // a lost message must fail the test, not hang it
  void TearDown() override { alarm(0); }
};

TEST_F(EngineTest, ChannelsCarryMessagesBothWaysAsynchronously) {
  setenv("TARNEL_COLOR_SCHEME", "dark", 1);
  setenv("TARNEL_TEXT_SCALE", "1.3", 1);
  setenv("TARNEL_LOCALE", "ca-ES", 1);
  Host host({"alpha", "tarnel://connect?x=1", "", "ünïcode"});
  ASSERT_TRUE(host.hasView());
  tarnel_messenger_set_callback(host.messenger(), "test/host", answerLater, nullptr);

  int frameCallbacks = 0;
  tarnel_engine_set_next_frame_callback(
      host.engine(), [](void* count) { ++*static_cast<int*>(count); }, &frameCallbacks);

  std::vector<Answer> answers;
  auto record = [&](Answer answer) { answers.push_back(std::move(answer)); };
  // Each step starts when the previous answer arrives; the last closes the window.
  host.send("test/app", "arguments", [&](Answer a) {
    record(a);
    host.send("test/app", "platform", [&](Answer b) {
      record(b);
      host.send("test/app", "call:test/host:ping", [&](Answer c) {
        record(c);
        host.send("test/app", "call:test/nobody:ping", [&](Answer d) {
          record(d);
          host.send("test/nobody", "ping", [&](Answer e) {
            record(e);
            host.send("test/app", "unknown command", [&](Answer f) {
              record(f);
              host.send("test/app", "frames:4", [&](Answer g) {
                record(g);
                host.send("test/app", "close", record);
              });
            });
          });
        });
      });
    });
  });
  EXPECT_EQ(host.run(), 0);

  const std::vector<Answer> expected = {
      "[alpha|tarnel://connect?x=1||ünïcode|]",
      "1|1.3|ca-ES",
      "answer host saw ping, later",
      "no handler, later",
      std::nullopt,  // no application handler on that channel
      std::nullopt,  // the application answered with nothing
      "4",
      "closing",
  };
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(frameCallbacks, 1);
  unsetenv("TARNEL_COLOR_SCHEME");
  unsetenv("TARNEL_TEXT_SCALE");
  unsetenv("TARNEL_LOCALE");
}

// The host's work for the application's first calls must not delay the window's first frame.
TEST_F(EngineTest, TheApplicationsFirstCallsReachTheHostAfterTheFirstFrameInOrder) {
  Host host({}, "tarnel_test_early_calls_main");
  ASSERT_TRUE(host.hasView());
  struct Seen {
    bool framed = false;
    std::vector<std::pair<std::string, bool>> calls;  // message, after the first frame
  } seen;
  tarnel_engine_set_next_frame_callback(
      host.engine(), [](void* data) { static_cast<Seen*>(data)->framed = true; }, &seen);
  tarnel_messenger_set_callback(
      host.messenger(), "test/host",
      [](TarnelMessenger* messenger, const TarnelMessage* message, void* data) {
        auto* state = static_cast<Seen*>(data);
        state->calls.emplace_back(
            std::string(message->message, message->message + message->message_size),
            state->framed);
        const std::string ok = "ok";
        tarnel_messenger_send_response(messenger, message->response_handle,
                                       reinterpret_cast<const uint8_t*>(ok.data()), ok.size());
      },
      &seen);
  host.send("test/app", "call:test/host:third", [&](Answer) {
    host.send("test/app", "close", [](Answer) {});
  });
  EXPECT_EQ(host.run(), 0);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"first", true}, {"second", true}, {"third", true}};
  EXPECT_EQ(seen.calls, expected);
}

TEST_F(EngineTest, EachEngineReadsThePlatformSettingsAtItsStart) {
  setenv("TARNEL_COLOR_SCHEME", "light", 1);
  Host host;
  ASSERT_TRUE(host.hasView());
  std::vector<Answer> answers;
  host.send("test/app", "platform", [&](Answer a) {
    answers.push_back(a);
    host.send("test/app", "arguments", [&](Answer b) {
      answers.push_back(b);
      host.send("test/app", "close", [](Answer) {});
    });
  });
  EXPECT_EQ(host.run(), 0);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].value_or("").substr(0, 2), "0|");
  EXPECT_EQ(answers[1], Answer("[]"));
  unsetenv("TARNEL_COLOR_SCHEME");
}

// The desktop portal of a private session bus (the test runs under dbus-run-session).
class FakePortal {
 public:
  // `hold`: the portal answers only once release() is called.
  FakePortal(const char* colorScheme, const char* textScale, bool hold = false) {
    char* argv[] = {const_cast<char*>(FAKE_PORTAL), const_cast<char*>(colorScheme),
                    const_cast<char*>(textScale), const_cast<char*>(hold ? "hold" : nullptr), nullptr};
    if (posix_spawn(&pid_, FAKE_PORTAL, nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~FakePortal() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool ready() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ != 0 && std::chrono::steady_clock::now() < deadline) {
      if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kService)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void setColorScheme(unsigned scheme) const { call(QStringLiteral("SetColorScheme"), {scheme}); }
  void release() const { call(QStringLiteral("Release")); }

 private:
  static void call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), method);
    message.setArguments(arguments);
    QDBusConnection::sessionBus().call(message);
  }

  static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
  pid_t pid_ = 0;
};

TEST_F(EngineTest, FollowsTheDesktopPortalsAppearance) {
  unsetenv("TARNEL_COLOR_SCHEME");
  unsetenv("TARNEL_TEXT_SCALE");
  setenv("TARNEL_LOCALE", "en-GB", 1);
  FakePortal portal("1", "1.25");
  ASSERT_TRUE(portal.ready());
  Host host;
  ASSERT_TRUE(host.hasView());
  std::vector<Answer> answers;
  // The portal is read without holding up the start: ask again until its answer is in, or
  // for at most 30 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::function<void()> askUntilRead = [&] {
    host.send("test/app", "platform", [&](Answer a) {
      if (a != "1|1.25|en-GB" && std::chrono::steady_clock::now() < deadline) return askUntilRead();
      answers.push_back(a);
      host.send("test/app", "platform-change", [&](Answer b) {
        answers.push_back(b);
        host.send("test/app", "close", [](Answer) {});
      });
      portal.setColorScheme(2);  // 2: light
    });
  };
  askUntilRead();
  EXPECT_EQ(host.run(), 0);
  EXPECT_EQ(answers, (std::vector<Answer>{"1|1.25|en-GB", "0|1.25|en-GB"}));
  unsetenv("TARNEL_LOCALE");
}

// A portal that answers late does not hold up the first frame; its values apply when they come.
// The portal holds its answers until the first frame has been drawn, however long that takes.
TEST_F(EngineTest, ASlowPortalDoesNotDelayTheFirstFrame) {
  unsetenv("TARNEL_COLOR_SCHEME");
  unsetenv("TARNEL_TEXT_SCALE");
  setenv("TARNEL_LOCALE", "en-GB", 1);
  FakePortal portal("1", "1", true);
  ASSERT_TRUE(portal.ready());
  Host host;
  ASSERT_TRUE(host.hasView());
  std::vector<Answer> answers;
  struct Frame {
    Host* host;
    const FakePortal* portal;
    std::vector<Answer>* answers;
  } frame{&host, &portal, &answers};
  tarnel_engine_set_next_frame_callback(
      host.engine(),
      [](void* data) {
        auto* f = static_cast<Frame*>(data);
        f->host->send("test/app", "platform", [f](Answer a) {
          f->answers->push_back(a);
          f->host->send("test/app", "platform-change", [f](Answer b) {
            f->answers->push_back(b);
            f->host->send("test/app", "close", [](Answer) {});
          });
          f->portal->release();
        });
      },
      &frame);
  EXPECT_EQ(host.run(), 0);
  EXPECT_EQ(answers, (std::vector<Answer>{"0|1|en-GB", "1|1|en-GB"}));
  unsetenv("TARNEL_LOCALE");
}

TEST_F(EngineTest, TheSettingsChooseTheEntryPoint) {
  Host alternate({}, "tarnel_test_alternate_main");
  ASSERT_TRUE(alternate.hasView());
  Answer name;
  alternate.send("test/app", "name", [&](Answer a) {
    name = a;
    alternate.send("test/app", "close", [](Answer) {});
  });
  EXPECT_EQ(alternate.run(), 0);
  EXPECT_EQ(name, Answer("alternate"));
}

TEST_F(EngineTest, NoViewWithoutAWorkingApplication) {
  const std::string missing = std::string(TEST_APPLICATION) + ".missing";
  struct Case {
    const char* what;
    const char* library;
    const char* entryPoint;
  };
  const Case cases[] = {
      {"missing library", missing.c_str(), nullptr},
      {"missing entry point", TEST_APPLICATION, "no_such_entry_point"},
      {"entry point fails", TEST_APPLICATION, "tarnel_test_failing_main"},
  };
  for (const Case& c : cases) {
    Host host({}, c.entryPoint, c.library);
    EXPECT_FALSE(host.hasView()) << c.what;
  }
}

}  // namespace

// A Windows host sizes the view in physical pixels; Qt wants them divided by the device pixel
// ratio, rounded up so that the view never leaves a strip of its container uncovered.
// The renderer choice asks OpenGL only where a graphics device exists.
TEST(RendererChoice, LooksForAGraphicsDeviceFirst) {
  const struct {
    const char* name;
    std::vector<const char*> nodes;
    bool device;
  } cases[] = {
      {"none (a virtual machine, Xvfb)", {}, false},
      {"only other devices", {"null", "dri/by-path"}, false},
      {"a DRM render node", {"dri/renderD128"}, true},
      {"a DRM card node", {"dri/card0"}, true},
      {"NVIDIA's own node", {"nvidia0"}, true},
  };
  for (const auto& c : cases) {
    QTemporaryDir dev;
    for (const char* node : c.nodes) {
      const QString path = dev.filePath(QString::fromLatin1(node));
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name;
    }
    EXPECT_EQ(tarnel::engine::detail::hasGraphicsDevice(dev.path()), c.device) << c.name;
  }
}

TEST(ViewGeometry, PhysicalPixelsBecomeDeviceIndependentOnes) {
  struct Case {
    QSize native;
    qreal ratio;
    QSize expected;
  };
  const Case cases[] = {
      {{1100, 760}, 1.0, {1100, 760}},
      {{1375, 950}, 1.25, {1100, 760}},
      {{1650, 1140}, 1.5, {1100, 760}},
      {{2200, 1520}, 2.0, {1100, 760}},
      {{1001, 999}, 1.25, {801, 800}},   // 800.8 and 799.2 round up
      {{1210, 836}, 1.1, {1100, 760}},   // 1.1 is inexact in binary: no extra pixel
      {{1, 1}, 1.75, {1, 1}},
      {{0, 0}, 1.5, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tarnel::engine::deviceIndependentSize(c.native, c.ratio), c.expected)
        << c.native.width() << "x" << c.native.height() << " at " << c.ratio;
  }
}
