#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "browser.h"

extern char** environ;

namespace host {

void openBrowser(const std::string& url) {
  // The host never waits for its children; let the system reap them.
  signal(SIGCHLD, SIG_IGN);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);

  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid;
  posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace host
