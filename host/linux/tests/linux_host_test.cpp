// Starts the real `tarnel` program, headless, from a temporary copy of its output layout
// (tarnel, the engine and plugin libraries, data/app.so = the scripted test application) and checks what
// the application is answered on "com.tarnel.mobile/vpn".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Lines readLines(const fs::path& path) {
  Lines lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  int exitCode = -1;
  std::string arguments;  // as the application received them
  std::string window;     // its title, size and visibility after the last reply
  Lines replies;
  std::string errors;
};

class LinuxHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnel-host-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "out" / "data");
    fs::create_directories(root_ / "bin");
    fs::copy_file(TARNEL_PROGRAM, root_ / "out" / "tarnel");
    for (const fs::path library : {TARNEL_ENGINE_LIBRARY, TARNEL_PLUGIN_LIBRARY})
      fs::create_symlink(library, root_ / "out" / library.filename());
    fs::copy_file(TEST_APPLICATION, root_ / "out" / "data" / "app.so");
    // Records how it was called: the argument count, then the first argument.
    std::ofstream(root_ / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$1\" >> \"" << (root_ / "opened").string()
        << "\"\n";
    fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
    path_ = (root_ / "bin").string() + ":" + std::getenv("PATH");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs tarnel with the arguments; the application makes the calls of the script.
  Outcome run(const Lines& arguments, const Lines& script,
              const std::string& platform = "offscreen") {
    {
      std::ofstream out(root_ / "script");
      for (const auto& line : script) out << line << '\n';
    }
    fs::remove(root_ / "replies");
    std::vector<std::string> env = {
        "PATH=" + path_,
        "QT_QPA_PLATFORM=" + platform,
        "TARNEL_TEST_SCRIPT=" + (root_ / "script").string(),
        "TARNEL_TEST_REPLIES=" + (root_ / "replies").string(),
    };
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("PATH=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
          entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
        env.push_back(entry);
    }
    const std::string program = (root_ / "out" / "tarnel").string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string errors = (root_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    Outcome result;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start tarnel";
      return result;
    }
    result.exitCode = waitFor(child);
    result.errors = readAll(errors);
    result.replies = readLines(root_ / "replies");
    if (result.replies.size() >= 2) {
      result.arguments = result.replies.front();
      result.window = result.replies.back();
      result.replies = Lines(result.replies.begin() + 1, result.replies.end() - 1);
    }
    return result;
  }

  // The fake xdg-open runs after its reply was sent: wait for its records, in any order.
  Lines opened(std::size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Lines lines = readLines(root_ / "opened");
    while (lines.size() < expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      lines = readLines(root_ / "opened");
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  fs::path root_;
  std::string path_;

 private:
  static int waitFor(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "tarnel did not end";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

TEST_F(LinuxHostTest, HandsTheFirstCommandLineLinkOutOnce) {
  struct Case {
    Lines arguments;
    std::string first;  // reply to the first "pendingDeepLink"; the second is always null
    std::string received;
  };
  const Case cases[] = {
      {{"tarnel://connect?callback=brinx1%3A%2F%2Fback"},
       "success \"tarnel://connect?callback=brinx1%3A%2F%2Fback\"",
       "[tarnel://connect?callback=brinx1%3A%2F%2Fback]"},
      {{}, "success null", ""},
      {{"--verbose", "tarnel://first", "tarnel://second"}, "success \"tarnel://first\"",
       "[--verbose][tarnel://first][tarnel://second]"},
      {{"tarnel://"}, "success \"tarnel://\"", "[tarnel://]"},
      {{"TARNEL://x"}, "success null", "[TARNEL://x]"},
      {{" tarnel://x"}, "success null", "[ tarnel://x]"},
      // A byte sequence that is not UTF-8 cannot cross the channel: the argument is empty.
      {{"tarnel://connect\xff", "tarnel://connect"}, "success \"tarnel://connect\"",
       "[][tarnel://connect]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received);
    const Outcome r = run(c.arguments, {"pendingDeepLink|none", "pendingDeepLink|none"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.arguments, "arguments " + c.received);
    EXPECT_EQ(r.window, "window Tarnel 1100x760 shown");
    EXPECT_EQ(r.replies, (Lines{c.first, "success null"}));
  }
}

TEST_F(LinuxHostTest, OpensOnlyAllowedUrlsWithXdgOpenAndNoShell) {
  const std::string refused = "error invalid_url URL no permitida null";
  // What a shell would run; passed on as one plain argument it runs nothing.
  const std::string tricky =
      "https://tarnel.example/?q=$(touch$IFS" + (root_ / "pwned").string() + ");id&a=1";
  const Outcome r = run({}, {
                            "openURL|url:https://tarnel.example/help",
                            "openURL|url:http://tarnel.example",
                            "openURL|url:mailto:",
                            "openURL|url:tarnel://connect",
                            "openURL|url:brinx1://back?ok=1",
                            "openURL|url:" + tricky,
                            "openURL|url:HTTPS://TARNEL.EXAMPLE",
                            "openURL|url: https://tarnel.example",
                            "openURL|url:file:///etc/passwd",
                            "openURL|url:",
                            "openURL|url-number",
                            "openURL|text:https://tarnel.example",
                            "openURL|none",
                        });
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.replies, (Lines{"success true", "success true", "success true", "success true",
                              "success true", "success true", refused, refused, refused,
                              refused, refused, refused, refused}));
  Lines expected = {"1 https://tarnel.example/help", "1 http://tarnel.example", "1 mailto:",
                    "1 tarnel://connect", "1 brinx1://back?ok=1", "1 " + tricky};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened(expected.size()), expected);
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
}

TEST_F(LinuxHostTest, AnAllowedUrlWithoutXdgOpenAnswersFalse) {
  fs::remove(root_ / "bin" / "xdg-open");
  path_ = (root_ / "bin").string();
  const Outcome r = run({}, {"openURL|url:https://tarnel.example"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.replies, (Lines{"success false"}));
}

TEST_F(LinuxHostTest, ReportsAFixedStatusAndServesNothingElse) {
  const std::string status = "success {\"connected\":false,\"meshIP\":\"-\",\"status\":\"disconnected\"}";
  const Outcome r = run({}, {"status|none", "connect|none", "disconnect|none", "reset|none",
                         "Status|none", "status|url:x"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.replies, (Lines{status, "not implemented", "not implemented", "not implemented",
                              "not implemented", status}));
}

// A session stored by a sign-in, or deleted by a sign-out, just before the user closes the
// window must be there, or gone, at the next start: on the real keyring of the test's own.
TEST_F(LinuxHostTest, FinishesTheStorageCallsMadeJustBeforeTheWindowCloses) {
  const std::string read = "storage read|key:tarnel.test.session";
  const std::string store = "storage write|entry:tarnel.test.session=";
  const std::string remove = "storage delete|key:tarnel.test.session";
  struct Case {
    std::string before;  // stored by an earlier run that waits for it; empty: nothing stored
    Lines script;        // the run that closes; calls marked "&" are not waited for
    std::string stored;  // what the next run reads
  };
  const Case cases[] = {
      // Before the first frame and before the keyring is open.
      {"", {"&" + store + "signed-in"}, "success \"signed-in\""},
      {"old", {"&" + store + "new"}, "success \"new\""},
      {"signed-in", {"&" + remove}, "success null"},
      {"", {"&" + store + "first", "&" + store + "second"}, "success \"second\""},
      {"signed-in", {"&" + store + "again", "&" + remove}, "success null"},
      // Once the window has drawn and the keyring has answered.
      {"", {read, "&" + store + "signed-in"}, "success \"signed-in\""},
      {"signed-in", {read, "&" + remove}, "success null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + " then " + c.script.back());
    const Outcome before = run({}, {c.before.empty() ? remove : store + c.before});
    ASSERT_EQ(before.replies, (Lines{"success null"})) << before.errors;
    const Outcome closed = run({}, c.script);
    EXPECT_EQ(closed.exitCode, 0) << closed.errors;
    EXPECT_EQ(closed.window, "window Tarnel 1100x760 shown");
    const Outcome next = run({}, {read});
    EXPECT_EQ(next.exitCode, 0) << next.errors;
    EXPECT_EQ(next.replies, (Lines{c.stored}));
  }
}

TEST_F(LinuxHostTest, ExitsWithOneWhenTheViewCannotBeMade) {
  // No display for the desktop's windowing plugin.
  Outcome r = run({}, {"status|none"}, "xcb");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find("Failed to create view controller.\n"), std::string::npos) << r.errors;

  fs::remove(root_ / "out" / "data" / "app.so");
  r = run({"tarnel://connect"}, {});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find("Failed to create view controller.\n"), std::string::npos) << r.errors;
}

}  // namespace
