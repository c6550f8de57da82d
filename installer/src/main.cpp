// The installer: places the application for the current user, makes its
// shortcuts and starts it. It has no window, shows nothing, keeps no log and
// exits with status 0 whatever happened.
#include "install_run.h"
#include "platform_win32.h"

int main() {
  try {
    installer::Win32Platform platform;
    installer::runInstall(platform);
  } catch (...) {
    // Nothing to tell anyone: the user sees no message either way.
  }
  return 0;
}
