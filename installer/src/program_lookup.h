// Finding a program named without a folder ("taskkill") the way a shell
// would, but never taking it from the current folder: a program planted
// there beside the installer must not run in place of the system's own.
#pragma once

#include <optional>
#include <string>

namespace installer {

// What the lookup needs to know about files.
class ProgramFiles {
 public:
  virtual ~ProgramFiles() = default;
  // True when the path names an existing file that is not a folder.
  virtual bool isFile(const std::string& path) = 0;
  // True when both paths name the very same file.
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
};

// The first "<folder>\<name><ext>" that exists, trying the absolute folders
// of pathList in order and for each the extensions of extList (PATHEXT;
// ".com;.exe;.bat;.cmd" when empty). Relative folders are skipped. Nothing
// when no folder has it, or when the current folder holds a program of that
// name that is not the very file found.
std::optional<std::string> findProgram(const std::string& name, const std::string& pathList,
                                       const std::string& extList, ProgramFiles& files);

}  // namespace installer
