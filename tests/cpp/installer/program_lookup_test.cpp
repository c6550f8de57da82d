#include "program_lookup.h"

#include <gtest/gtest.h>

#include <map>

namespace installer {
namespace {

// Files by path; paths with the same identity are one file seen twice.
class FakeFiles : public ProgramFiles {
 public:
  explicit FakeFiles(std::map<std::string, int> identities) : identities_(std::move(identities)) {}
  bool isFile(const std::string& path) override { return identities_.count(path) > 0; }
  bool sameFile(const std::string& a, const std::string& b) override {
    return isFile(a) && isFile(b) && identities_.at(a) == identities_.at(b);
  }

 private:
  std::map<std::string, int> identities_;
};

struct LookupCase {
  const char* what;
  std::string path;
  std::string pathext;
  std::map<std::string, int> files;
  std::optional<std::string> found;
};

TEST(FindProgram, SearchesAbsolutePathFoldersWithPathext) {
  const LookupCase cases[] = {
      {"first folder wins",
       R"(C:\Windows\system32;C:\Tools)",
       ".com;.exe",
       {{R"(C:\Tools\taskkill.exe)", 1}, {R"(C:\Windows\system32\taskkill.exe)", 2}},
       R"(C:\Windows\system32\taskkill.exe)"},
      {"later folder when the first lacks it",
       R"(C:\Empty;C:\Tools\)",
       ".com;.exe",
       {{R"(C:\Tools\taskkill.exe)", 1}},
       R"(C:\Tools\taskkill.exe)"},
      {"extensions in PATHEXT order",
       R"(C:\Tools)",
       ".bat;.exe",
       {{R"(C:\Tools\taskkill.exe)", 1}, {R"(C:\Tools\taskkill.bat)", 2}},
       R"(C:\Tools\taskkill.bat)"},
      {"default extensions when PATHEXT is empty",
       R"(C:\Tools)",
       "",
       {{R"(C:\Tools\taskkill.exe)", 1}},
       R"(C:\Tools\taskkill.exe)"},
      {"extension without its dot",
       R"(C:\Tools)",
       "EXE",
       {{R"(C:\Tools\taskkill.EXE)", 1}},
       R"(C:\Tools\taskkill.EXE)"},
      {"relative and empty folders are never used",
       R"(.;bin;;C:\Tools)",
       ".exe",
       {{R"(bin\taskkill.exe)", 1}, {R"(taskkill.exe)", 2}, {R"(C:\Tools\taskkill.exe)", 3}},
       R"(C:\Tools\taskkill.exe)"},
      {"quoted folder holding a semicolon",
       R"("C:\My;Tools";C:\Other)",
       ".exe",
       {{R"(C:\My;Tools\taskkill.exe)", 1}},
       R"(C:\My;Tools\taskkill.exe)"},
      {"not found", R"(C:\Windows)", ".exe", {}, std::nullopt},
  };
  for (const LookupCase& c : cases) {
    FakeFiles files(c.files);
    EXPECT_EQ(findProgram("taskkill", c.path, c.pathext, files), c.found) << c.what;
  }
}

TEST(FindProgram, RefusesWhenTheCurrentFolderHoldsAnotherProgramOfThatName) {
  const LookupCase cases[] = {
      {"another file beside the one on PATH",
       R"(C:\Windows\system32)",
       ".exe",
       {{R"(C:\Windows\system32\powershell.exe)", 1}, {R"(.\powershell.exe)", 2}},
       std::nullopt},
      {"another extension", R"(C:\ps)", ".exe;.bat", {{R"(C:\ps\powershell.exe)", 1}, {R"(.\powershell.bat)", 2}},
       std::nullopt},
      {"only in the current folder", R"(C:\Windows)", ".exe", {{R"(.\powershell.exe)", 1}}, std::nullopt},
      {"the current folder is the PATH folder",
       R"(C:\ps)",
       ".exe",
       {{R"(C:\ps\powershell.exe)", 1}, {R"(.\powershell.exe)", 1}},
       R"(C:\ps\powershell.exe)"},
  };
  for (const LookupCase& c : cases) {
    FakeFiles files(c.files);
    EXPECT_EQ(findProgram("powershell", c.path, c.pathext, files), c.found) << c.what;
  }
}

}  // namespace
}  // namespace installer
