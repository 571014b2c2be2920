// tarnel-bench-launch PROGRAM [ARGS...]: starts PROGRAM with TARNEL_FIRST_FRAME_MARKER set,
// measures the time from the start to the line "tarnel: first frame" on its standard error
// stream, ends it, and prints "first_frame_ms=N peak_rss_kib=N" (peak resident memory up to
// then). Exit code 1 when no first frame came within 30 seconds.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

constexpr char kMarker[] = "tarnel: first frame";
constexpr int kTimeoutMs = 30000;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: tarnel-bench-launch PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  setenv("TARNEL_FIRST_FRAME_MARKER", "1", 1);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[1], &actions, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[1]);
    return 2;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);

  std::string output;
  double firstFrameMs = -1;
  while (firstFrameMs < 0) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const int left =
        kTimeoutMs - static_cast<int>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    pollfd fd{pipeFds[0], POLLIN, 0};
    if (left <= 0 || poll(&fd, 1, left) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
    if (output.find(kMarker) != std::string::npos)
      firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count();
  }
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  close(pipeFds[0]);
  if (firstFrameMs < 0) {
    std::fprintf(stderr, "%s showed no first frame; its output:\n%s", argv[1], output.c_str());
    return 1;
  }
  std::printf("first_frame_ms=%.1f peak_rss_kib=%ld\n", firstFrameMs, usage.ru_maxrss);
  return 0;
}
