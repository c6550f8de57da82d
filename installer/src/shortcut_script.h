// The PowerShell text that makes both shortcuts through WScript.Shell.
#pragma once

#include <string>

namespace installer {

struct ShortcutPaths {
  std::string desktopShortcut;
  std::string installedExe;
  std::string installFolder;
  std::string startMenuShortcut;
};

// Three lines joined by single line feeds, no final line feed: create the
// COM object, then one line per shortcut (desktop first), each pointing at
// the installed executable with the install folder as working directory.
std::string shortcutScript(const ShortcutPaths& paths);

}  // namespace installer
