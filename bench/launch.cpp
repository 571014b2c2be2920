// tarnel-bench-launch [--shows NAME] [--then MS [--settle MS]] PROGRAM [ARGS...]: starts
// PROGRAM with TARNEL_FIRST_FRAME_MARKER set, measures the time from the start to the line
// "tarnel: first frame" (with --shows: "tarnel: frame shows NAME", see TARNEL_FRAME_MARKERS) on
// its standard error stream, ends it, and prints "first_frame_ms=N peak_rss_kib=N" (peak
// resident memory up to then). With --then it lets the program run MS milliseconds more before
// ending it and adds "then_cpu_ms=N", the processor time it used in those milliseconds (with
// --settle, counted from that many milliseconds after the line), and "then_frames=N", the frames
// drawn meanwhile, when the program runs with Qt's render-loop timing log on (the launcher turns
// it on for --then). Exit code 1 when the line did not come within 30 seconds.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

constexpr int kTimeoutMs = 30000;

// The processor time of a running process's threads so far, to the nanosecond (the scheduler's
// own accounting; /proc/PID/stat counts in 10 ms ticks, too coarse for an idle process).
double cpuMs(pid_t pid) {
  double total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (stat >> ns) total += static_cast<double>(ns) / 1e6;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  std::string marker = "tarnel: first frame";
  long thenMs = -1;
  long settleMs = 0;
  int first = 1;
  for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
    if (std::strcmp(argv[first], "--shows") == 0) marker = std::string("tarnel: frame shows ") + argv[first + 1];
    else if (std::strcmp(argv[first], "--then") == 0) thenMs = std::atol(argv[first + 1]);
    else if (std::strcmp(argv[first], "--settle") == 0) settleMs = std::atol(argv[first + 1]);
    else break;
  }
  if (first >= argc) {
    std::fputs("usage: tarnel-bench-launch [--shows NAME] [--then MS [--settle MS]] PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  setenv("TARNEL_FIRST_FRAME_MARKER", "1", 1);
  // Qt's render loops log one line per frame drawn under this category.
  if (thenMs >= 0) setenv("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop.debug=true", 1);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[first], &actions, nullptr, argv + first, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[first]);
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
    if (output.find(marker) != std::string::npos)
      firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count();
  }
  double thenCpuMs = -1;
  long frames = 0;
  // Lets it run for `ms` more milliseconds, reading its output so that it never blocks on a
  // full pipe, and counts the frames it logs meanwhile.
  const auto runFor = [&](long ms) {
    // "Frame rendered with 'software' renderloop …", "… syncAndRender: frame rendered in …"
    static const std::string kFrameLine = "rame rendered";
    std::string pending;  // the output since the last whole line
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
      pollfd fd{pipeFds[0], POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
      if (poll(&fd, 1, static_cast<int>(left) + 1) > 0) {
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
          std::this_thread::sleep_until(until);
          continue;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
          if (pending.substr(0, end).find(kFrameLine) != std::string::npos) ++frames;
        }
      }
    }
  };
  if (firstFrameMs >= 0 && thenMs >= 0) {
    runFor(settleMs);
    const double before = cpuMs(child);
    frames = 0;
    runFor(thenMs);
    thenCpuMs = cpuMs(child) - before;
  }
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  close(pipeFds[0]);
  if (firstFrameMs < 0) {
    std::fprintf(stderr, "%s did not write \"%s\"; its output:\n%s", argv[first], marker.c_str(),
                 output.c_str());
    return 1;
  }
  std::printf("first_frame_ms=%.1f peak_rss_kib=%ld", firstFrameMs, usage.ru_maxrss);
  if (thenCpuMs >= 0) std::printf(" then_cpu_ms=%.1f then_frames=%ld", thenCpuMs, frames);
  std::printf("\n");
  return 0;
}
