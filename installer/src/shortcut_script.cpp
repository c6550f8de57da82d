#include "shortcut_script.h"

#include "shell_quote.h"

namespace installer {

namespace {
constexpr const char* kCreateShell = "$ws=New-Object -ComObject WScript.Shell;";
// The same line serves both shortcuts; each one saves over an existing file.
constexpr const char* kMakeShortcutHead = "$s=$ws.CreateShortcut(";
constexpr const char* kMakeShortcutTarget = ");$s.TargetPath=";
constexpr const char* kMakeShortcutFolder = ";$s.WorkingDirectory=";
constexpr const char* kMakeShortcutTail = ";$s.Description='Tovrelin v" TOVRELIN_VERSION "';$s.Save();";

std::string shortcutLine(const std::string& shortcut, const std::string& target, const std::string& folder) {
  return std::string(kMakeShortcutHead) + quoteForShell(shortcut) + kMakeShortcutTarget + quoteForShell(target) +
         kMakeShortcutFolder + quoteForShell(folder) + kMakeShortcutTail;
}
}  // namespace

std::string shortcutScript(const ShortcutPaths& paths) {
  return std::string(kCreateShell) + "\n" +
         shortcutLine(paths.desktopShortcut, paths.installedExe, paths.installFolder) + "\n" +
         shortcutLine(paths.startMenuShortcut, paths.installedExe, paths.installFolder);
}

}  // namespace installer
