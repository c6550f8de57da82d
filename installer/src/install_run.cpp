#include "install_run.h"

#include "names.h"
#include "shortcut_script.h"
#include "windows_path.h"

namespace installer {

void runInstall(Platform& platform) {
  std::string base = platform.environment("LOCALAPPDATA");
  if (base.empty()) base = platform.environment("APPDATA");
  const std::string installFolder = joinPath({base, "Programs", names::kProductFolder});
  platform.createFolders(installFolder);

  // No copy running makes taskkill fail; that is the usual case.
  platform.runAndWait("taskkill", {"/IM", names::kInstalledExe, "/F"});

  const auto payload = platform.readPayload(names::kPayload);
  if (!payload) return;

  const std::string installedExe = joinPath({installFolder, names::kInstalledExe});
  if (!platform.writeFile(installedExe, *payload)) return;

  const std::string desktopShortcut =
      joinPath({platform.environment("USERPROFILE"), "Desktop", names::kShortcutFile});

  // Taken from APPDATA whichever base the install folder used.
  const std::string startMenuFolder =
      joinPath({platform.environment("APPDATA"), "Microsoft", "Windows", "Start Menu", "Programs"});
  platform.createFolders(startMenuFolder);
  const std::string startMenuShortcut = joinPath({startMenuFolder, names::kShortcutFile});

  const std::string script = shortcutScript({desktopShortcut, installedExe, installFolder, startMenuShortcut});
  platform.runAndWait("powershell", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", script});

  platform.start(installedExe);
}

}  // namespace installer
