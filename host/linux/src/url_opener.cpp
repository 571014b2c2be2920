#include "url_opener.h"

#include <spawn.h>
#include <cerrno>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace tarnel::host::linux_host {

bool OpenWithDesktop(const std::string& url) {
  char program[] = "xdg-open";
  std::string argument = url;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the URL on and ends; waiting for it here would freeze the window.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace tarnel::host::linux_host
