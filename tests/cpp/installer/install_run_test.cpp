#include "install_run.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace installer {
namespace {

// Records every call as one line of text and fails the operations it is told to.
class FakePlatform : public Platform {
 public:
  std::map<std::string, std::string> env;
  std::set<std::string> failing;  // "createFolders", "taskkill", "readPayload", "writeFile", "powershell", "start"
  std::vector<std::string> calls;
  std::vector<std::string> powershellArguments;

  std::string environment(const std::string& name) override {
    const auto it = env.find(name);
    return it == env.end() ? "" : it->second;
  }
  bool createFolders(const std::string& path) override { return record("createFolders", path); }
  std::optional<std::string_view> readPayload(const std::string& name) override {
    if (!record("readPayload", name)) return std::nullopt;
    return std::string_view("MZ payload");
  }
  bool writeFile(const std::string& path, std::string_view bytes) override {
    return record("writeFile", path + " <- " + std::string(bytes));
  }
  bool runAndWait(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string line;
    for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
    if (program == "powershell") {
      powershellArguments = arguments;
      line = "(script)";
    }
    return record(program, line);
  }
  bool start(const std::string& executable) override { return record("start", executable); }

 private:
  bool record(const std::string& operation, const std::string& detail) {
    calls.push_back(operation + " " + detail);
    return failing.count(operation) == 0;
  }
};

const std::string kProfile = R"(C:\Users\shop'01 فروشگاه)";
const std::string kInstallFolder = kProfile + R"(\AppData\Local\Programs\Tovrelin)";
const std::string kExe = kInstallFolder + R"(\Tovrelin.exe)";
const std::string kStartMenu = kProfile + R"(\AppData\Roaming\Microsoft\Windows\Start Menu\Programs)";

FakePlatform profilePlatform() {
  FakePlatform p;
  p.env = {{"LOCALAPPDATA", kProfile + R"(\AppData\Local)"},
           {"APPDATA", kProfile + R"(\AppData\Roaming)"},
           {"USERPROFILE", kProfile}};
  return p;
}

const std::vector<std::string> kFullRun = {
    "createFolders " + kInstallFolder,
    "taskkill /IM Tovrelin.exe /F",
    "readPayload Tovrelin-v1.5.6.exe",
    "writeFile " + kExe + " <- MZ payload",
    "createFolders " + kStartMenu,
    "powershell (script)",
    "start " + kExe,
};

TEST(RunInstall, RunsTheStepsInOrder) {
  FakePlatform p = profilePlatform();
  runInstall(p);
  EXPECT_EQ(p.calls, kFullRun);

  ASSERT_EQ(p.powershellArguments.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(p.powershellArguments.begin(), p.powershellArguments.begin() + 4),
            (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command"}));
  const std::string& script = p.powershellArguments[4];
  EXPECT_NE(script.find(R"(CreateShortcut('C:\Users\shop''01 فروشگاه\Desktop\Tovrelin.lnk');)"), std::string::npos);
  EXPECT_NE(script.find(
                R"(CreateShortcut('C:\Users\shop''01 فروشگاه\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Tovrelin.lnk');)"),
            std::string::npos);
  EXPECT_NE(script.find(R"($s.TargetPath='C:\Users\shop''01 فروشگاه\AppData\Local\Programs\Tovrelin\Tovrelin.exe';)"
                        R"($s.WorkingDirectory='C:\Users\shop''01 فروشگاه\AppData\Local\Programs\Tovrelin';)"),
            std::string::npos);
}

TEST(RunInstall, GoesOnPastFailuresThatDoNoHarm) {
  for (const char* failing : {"createFolders", "taskkill", "powershell", "start"}) {
    FakePlatform p = profilePlatform();
    p.failing = {failing};
    runInstall(p);
    EXPECT_EQ(p.calls, kFullRun) << failing << " failing";
  }
}

TEST(RunInstall, EndsWithoutPayloadOrWrittenExecutable) {
  FakePlatform noPayload = profilePlatform();
  noPayload.failing = {"readPayload"};
  runInstall(noPayload);
  EXPECT_EQ(noPayload.calls, std::vector<std::string>(kFullRun.begin(), kFullRun.begin() + 3));

  FakePlatform locked = profilePlatform();
  locked.failing = {"writeFile"};
  runInstall(locked);
  EXPECT_EQ(locked.calls, std::vector<std::string>(kFullRun.begin(), kFullRun.begin() + 4));
}

TEST(RunInstall, InstallsUnderAppDataWhenLocalAppDataIsEmpty) {
  FakePlatform p;
  p.env = {{"LOCALAPPDATA", ""}, {"APPDATA", R"(D:\Roaming)"}, {"USERPROFILE", R"(C:\Users\clerk)"}};
  runInstall(p);
  EXPECT_EQ(p.calls, (std::vector<std::string>{
                         R"(createFolders D:\Roaming\Programs\Tovrelin)",
                         "taskkill /IM Tovrelin.exe /F",
                         "readPayload Tovrelin-v1.5.6.exe",
                         R"(writeFile D:\Roaming\Programs\Tovrelin\Tovrelin.exe <- MZ payload)",
                         R"(createFolders D:\Roaming\Microsoft\Windows\Start Menu\Programs)",
                         "powershell (script)",
                         R"(start D:\Roaming\Programs\Tovrelin\Tovrelin.exe)",
                     }));
  EXPECT_NE(p.powershellArguments[4].find(R"(CreateShortcut('C:\Users\clerk\Desktop\Tovrelin.lnk'))"), std::string::npos);
}

TEST(RunInstall, EmptyProfileVariablesGiveRelativePaths) {
  FakePlatform p;  // nothing set
  runInstall(p);
  EXPECT_EQ(p.calls, (std::vector<std::string>{
                         R"(createFolders Programs\Tovrelin)",
                         "taskkill /IM Tovrelin.exe /F",
                         "readPayload Tovrelin-v1.5.6.exe",
                         R"(writeFile Programs\Tovrelin\Tovrelin.exe <- MZ payload)",
                         R"(createFolders Microsoft\Windows\Start Menu\Programs)",
                         "powershell (script)",
                         R"(start Programs\Tovrelin\Tovrelin.exe)",
                     }));
  const std::string& script = p.powershellArguments[4];
  EXPECT_NE(script.find(R"(CreateShortcut('Desktop\Tovrelin.lnk'))"), std::string::npos);
  EXPECT_NE(script.find(R"(CreateShortcut('Microsoft\Windows\Start Menu\Programs\Tovrelin.lnk'))"), std::string::npos);
}

}  // namespace
}  // namespace installer
