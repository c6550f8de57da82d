// The fixed names of an installation run.
#pragma once

namespace installer::names {

constexpr const char* kProductFolder = "Tovrelin";
// Also the image name that running copies are stopped by.
constexpr const char* kInstalledExe = "Tovrelin.exe";
constexpr const char* kPayload = "Tovrelin-v" TOVRELIN_VERSION ".exe";
// The same name on the desktop and in the Start menu.
constexpr const char* kShortcutFile = "Tovrelin.lnk";

}  // namespace installer::names
