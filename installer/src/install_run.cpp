#include "install_run.h"

#include "names.h"
#include "shortcut_script.h"
#include "windows_path.h"

namespace installer {

namespace {

// Waits, in short steps, until no copy runs and the executable can be
// opened for writing, then writes it. False when the time ran out first or
// the write failed every time.
bool replaceExecutable(Platform& platform, const std::string& installedExe, std::string_view payload) {
  for (int wait = 0;; ++wait) {
    if (!platform.imageRunning(names::kInstalledExe) && platform.canOpenForWriting(installedExe) &&
        platform.writeFile(installedExe, payload))
      return true;
    if (wait == kReleaseWaits) return false;
    platform.pause(kReleaseWait);
  }
}

// The system's own folder first; the profile variables when it has none.
std::string desktopFolder(Platform& platform) {
  const std::string known = platform.knownFolder(KnownFolder::Desktop);
  return known.empty() ? joinPath({platform.environment("USERPROFILE"), "Desktop"}) : known;
}

std::string startMenuFolder(Platform& platform) {
  const std::string known = platform.knownFolder(KnownFolder::StartMenuPrograms);
  if (!known.empty()) return known;
  // Taken from APPDATA whichever base the install folder used.
  return joinPath({platform.environment("APPDATA"), "Microsoft", "Windows", "Start Menu", "Programs"});
}

void makeShortcuts(Platform& platform, const std::string& installedExe, const std::string& installFolder) {
  const std::string desktopShortcut = joinPath({desktopFolder(platform), names::kShortcutFile});
  const std::string programs = startMenuFolder(platform);
  platform.createFolders(programs);
  const std::string startMenuShortcut = joinPath({programs, names::kShortcutFile});

  const std::string script = shortcutScript({desktopShortcut, installedExe, installFolder, startMenuShortcut});
  platform.runAndWait("powershell", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", script},
                      kPowershellLimit);
}

}  // namespace

void runInstall(Platform& platform) {
  // Read first: without it, nothing is stopped and nothing changes.
  const auto payload = platform.readPayload(names::kPayload);
  if (!payload) return;

  std::string base = platform.environment("LOCALAPPDATA");
  if (base.empty()) base = platform.environment("APPDATA");
  const std::string installFolder = joinPath({base, "Programs", names::kProductFolder});
  platform.createFolders(installFolder);

  // No copy running makes taskkill fail; that is the usual case.
  platform.runAndWait("taskkill", {"/IM", names::kInstalledExe, "/F"}, kTaskkillLimit);

  const std::string installedExe = joinPath({installFolder, names::kInstalledExe});
  if (replaceExecutable(platform, installedExe, *payload)) makeShortcuts(platform, installedExe, installFolder);

  // The new copy, or the old one kept in its place: the user is never left
  // without one. Its current folder is its own, so that the folder the
  // installer ran from (Downloads, a USB stick) is not held open.
  platform.start(installedExe, installFolder);
}

}  // namespace installer
