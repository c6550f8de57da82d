#include "install_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace installer {
namespace {

// Records every call as one line of text and fails the operations it is told
// to. A copy keeps running, and the executable stays locked, for the number of
// checks given.
class FakePlatform : public Platform {
 public:
  std::map<std::string, std::string> env;
  std::map<KnownFolder, std::string> known;
  // "createFolders", "taskkill", "readPayload", "writeFile", "powershell", "start"
  std::set<std::string> failing;
  int runningFor = 0, lockedFor = 0;
  std::vector<std::string> calls;
  std::vector<std::string> powershellArguments;
  std::map<std::string, std::chrono::milliseconds> limits;
  std::chrono::milliseconds paused{0};

  std::string environment(const std::string& name) override {
    const auto it = env.find(name);
    return it == env.end() ? "" : it->second;
  }
  std::string knownFolder(KnownFolder folder) override {
    const auto it = known.find(folder);
    return it == known.end() ? "" : it->second;
  }
  bool createFolders(const std::string& path) override { return record("createFolders", path); }
  std::optional<std::string_view> readPayload(const std::string& name) override {
    if (!record("readPayload", name)) return std::nullopt;
    return std::string_view("MZ payload");
  }
  bool imageRunning(const std::string& imageName) override {
    const bool running = runningFor-- > 0;
    calls.push_back("imageRunning " + imageName + (running ? " yes" : " no"));
    return running;
  }
  bool canOpenForWriting(const std::string& path) override {
    const bool locked = lockedFor-- > 0;
    calls.push_back("canOpenForWriting " + path + (locked ? " no" : " yes"));
    return !locked;
  }
  bool writeFile(const std::string& path, std::string_view bytes) override {
    return record("writeFile", path + " <- " + std::string(bytes));
  }
  bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds limit) override {
    std::string line;
    for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
    if (program == "powershell") {
      powershellArguments = arguments;
      line = "(script)";
    }
    limits[program] = limit;
    return record(program, line);
  }
  bool start(const std::string& executable, const std::string& workingFolder) override {
    return record("start", executable + " in " + workingFolder);
  }
  void pause(std::chrono::milliseconds duration) override {
    paused += duration;
    calls.push_back("pause");
  }

  int count(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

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
    "readPayload Tovrelin-v" TOVRELIN_VERSION ".exe",
    "createFolders " + kInstallFolder,
    "taskkill /IM Tovrelin.exe /F",
    "imageRunning Tovrelin.exe no",
    "canOpenForWriting " + kExe + " yes",
    "writeFile " + kExe + " <- MZ payload",
    "createFolders " + kStartMenu,
    "powershell (script)",
    "start " + kExe + " in " + kInstallFolder,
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

TEST(RunInstall, GivesTheChildrenTimeLimits) {
  FakePlatform p = profilePlatform();
  runInstall(p);
  // A hung PowerShell (policy, a slow first start, a broken profile) is
  // ended after about 30 s, and the host is started all the same.
  EXPECT_EQ(p.limits.at("powershell"), std::chrono::seconds(30));
  EXPECT_EQ(p.limits.at("taskkill"), std::chrono::seconds(15));
}

TEST(RunInstall, GoesOnPastFailuresThatDoNoHarm) {
  for (const char* failing : {"createFolders", "taskkill", "powershell", "start"}) {
    FakePlatform p = profilePlatform();
    p.failing = {failing};
    runInstall(p);
    EXPECT_EQ(p.calls, kFullRun) << failing << " failing";
  }
}

TEST(RunInstall, WithoutPayloadNothingIsStoppedOrChanged) {
  FakePlatform p = profilePlatform();
  p.failing = {"readPayload"};
  runInstall(p);
  EXPECT_EQ(p.calls, std::vector<std::string>{"readPayload Tovrelin-v" TOVRELIN_VERSION ".exe"});
}

// The old copy takes a while to go after taskkill: its image may still be
// listed, or still mapped so that the file refuses to be written.
TEST(RunInstall, WaitsForTheOldCopyToLetGoOfTheExecutable) {
  struct Case {
    const char* what;
    int runningFor, lockedFor;
    int imageChecks, writeChecks, pauses;
  } cases[] = {
      {"gone at once", 0, 0, 1, 1, 0},
      {"listed for three checks", 3, 0, 4, 1, 3},
      {"locked for five checks", 0, 5, 6, 6, 5},
      {"listed, then locked", 2, 2, 5, 3, 4},
      {"let go at the last check", 0, kReleaseWaits, kReleaseWaits + 1, kReleaseWaits + 1, kReleaseWaits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p = profilePlatform();
    p.runningFor = c.runningFor;
    p.lockedFor = c.lockedFor;
    runInstall(p);
    EXPECT_EQ(p.count("imageRunning"), c.imageChecks);
    EXPECT_EQ(p.count("canOpenForWriting"), c.writeChecks);  // only asked once no copy is listed
    EXPECT_EQ(p.count("pause"), c.pauses);
    EXPECT_EQ(p.paused, c.pauses * kReleaseWait);
    EXPECT_EQ(p.count("writeFile"), 1);
    EXPECT_EQ(p.calls.back(), kFullRun.back());
    EXPECT_EQ(p.count("powershell"), 1);
  }
}

TEST(RunInstall, RetriesAFailedWriteThenKeepsAndRestartsTheOldExecutable) {
  FakePlatform p = profilePlatform();
  p.failing = {"writeFile"};
  runInstall(p);
  EXPECT_EQ(p.count("writeFile"), kReleaseWaits + 1);
  EXPECT_EQ(p.paused, kReleaseWaits * kReleaseWait);
  EXPECT_LE(p.paused, std::chrono::seconds(6));  // bounded: a few seconds
  // No shortcuts to an executable that did not change; the old one runs again.
  EXPECT_EQ(p.count("powershell"), 0);
  EXPECT_EQ(p.count("createFolders " + kStartMenu), 0);
  EXPECT_EQ(p.calls.back(), "start " + kExe + " in " + kInstallFolder);
  EXPECT_EQ(p.count("start"), 1);
}

TEST(RunInstall, ACopyThatWillNotEndIsLeftRunningAndStartedAgain) {
  for (const bool stillListed : {true, false}) {
    SCOPED_TRACE(stillListed ? "still listed" : "still locked");
    FakePlatform p = profilePlatform();
    (stillListed ? p.runningFor : p.lockedFor) = 1000;
    runInstall(p);
    EXPECT_EQ(p.count("writeFile"), 0);
    EXPECT_EQ(p.count("pause"), kReleaseWaits);
    EXPECT_EQ(p.count("powershell"), 0);
    // The running copy is found by the new start, which points at it.
    EXPECT_EQ(p.calls.back(), "start " + kExe + " in " + kInstallFolder);
  }
}

TEST(RunInstall, ShortcutsGoWhereTheSystemKeepsTheFolders) {
  FakePlatform p = profilePlatform();
  const std::string oneDrive = kProfile + R"(\OneDrive\Desktop)";
  const std::string programs = R"(D:\Menu\Programs)";
  p.known = {{KnownFolder::Desktop, oneDrive}, {KnownFolder::StartMenuPrograms, programs}};
  runInstall(p);
  EXPECT_EQ(p.count("createFolders " + programs), 1);
  EXPECT_EQ(p.count("createFolders " + kStartMenu), 0);
  const std::string& script = p.powershellArguments.at(4);
  EXPECT_NE(script.find(R"(CreateShortcut('C:\Users\shop''01 فروشگاه\OneDrive\Desktop\Tovrelin.lnk');)"),
            std::string::npos);
  EXPECT_NE(script.find(R"(CreateShortcut('D:\Menu\Programs\Tovrelin.lnk');)"), std::string::npos);
  EXPECT_EQ(script.find(R"(shop''01 فروشگاه\Desktop\Tovrelin.lnk)"), std::string::npos);
}

TEST(RunInstall, InstallsUnderAppDataWhenLocalAppDataIsEmpty) {
  FakePlatform p;
  p.env = {{"LOCALAPPDATA", ""}, {"APPDATA", R"(D:\Roaming)"}, {"USERPROFILE", R"(C:\Users\clerk)"}};
  runInstall(p);
  EXPECT_EQ(p.calls, (std::vector<std::string>{
                         "readPayload Tovrelin-v" TOVRELIN_VERSION ".exe",
                         R"(createFolders D:\Roaming\Programs\Tovrelin)",
                         "taskkill /IM Tovrelin.exe /F",
                         "imageRunning Tovrelin.exe no",
                         R"(canOpenForWriting D:\Roaming\Programs\Tovrelin\Tovrelin.exe yes)",
                         R"(writeFile D:\Roaming\Programs\Tovrelin\Tovrelin.exe <- MZ payload)",
                         R"(createFolders D:\Roaming\Microsoft\Windows\Start Menu\Programs)",
                         "powershell (script)",
                         R"(start D:\Roaming\Programs\Tovrelin\Tovrelin.exe in D:\Roaming\Programs\Tovrelin)",
                     }));
  EXPECT_NE(p.powershellArguments[4].find(R"(CreateShortcut('C:\Users\clerk\Desktop\Tovrelin.lnk'))"), std::string::npos);
}

TEST(RunInstall, EmptyProfileVariablesGiveRelativePaths) {
  FakePlatform p;  // nothing set, and the system names no folders either
  runInstall(p);
  EXPECT_EQ(p.calls, (std::vector<std::string>{
                         "readPayload Tovrelin-v" TOVRELIN_VERSION ".exe",
                         R"(createFolders Programs\Tovrelin)",
                         "taskkill /IM Tovrelin.exe /F",
                         "imageRunning Tovrelin.exe no",
                         R"(canOpenForWriting Programs\Tovrelin\Tovrelin.exe yes)",
                         R"(writeFile Programs\Tovrelin\Tovrelin.exe <- MZ payload)",
                         R"(createFolders Microsoft\Windows\Start Menu\Programs)",
                         "powershell (script)",
                         R"(start Programs\Tovrelin\Tovrelin.exe in Programs\Tovrelin)",
                     }));
  const std::string& script = p.powershellArguments[4];
  EXPECT_NE(script.find(R"(CreateShortcut('Desktop\Tovrelin.lnk'))"), std::string::npos);
  EXPECT_NE(script.find(R"(CreateShortcut('Microsoft\Windows\Start Menu\Programs\Tovrelin.lnk'))"), std::string::npos);
}

}  // namespace
}  // namespace installer
