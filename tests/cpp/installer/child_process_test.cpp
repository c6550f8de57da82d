#include "child_process.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace installer {
namespace {

using std::chrono::milliseconds;

// A child that ends after the given time, or never; every call recorded.
class FakeChildren : public ChildProcesses {
 public:
  bool startable = true;
  std::optional<milliseconds> endsAfter = milliseconds(0);  // nothing: runs until ended
  std::vector<std::string> calls;
  std::uint32_t flags = 0;
  std::string workingFolder = "(unset)";

  Child create(const std::string& application, const std::string& commandLine, std::uint32_t f,
               const std::string& folder) override {
    calls.push_back("create " + application + " | " + commandLine);
    flags = f;
    workingFolder = folder;
    return startable ? 7 : 0;
  }
  bool waitFor(Child child, milliseconds limit) override {
    calls.push_back("wait " + std::to_string(child) + " " + std::to_string(limit.count()));
    return terminated || (endsAfter && *endsAfter <= limit);
  }
  void terminate(Child child) override {
    calls.push_back("terminate " + std::to_string(child));
    terminated = true;
  }
  void release(Child child) override { calls.push_back("release " + std::to_string(child)); }

 private:
  bool terminated = false;
};

const std::string kPs = R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)";

TEST(RunHidden, StartsWithoutAWindowAndWaitsWithinTheLimit) {
  FakeChildren children;
  children.endsAfter = milliseconds(1200);
  EXPECT_TRUE(runHidden(children, kPs, "powershell -NoProfile", milliseconds(30000)));
  EXPECT_EQ(children.flags, kNoWindowFlag);
  EXPECT_EQ(children.flags, 0x08000000u);  // CREATE_NO_WINDOW
  EXPECT_EQ(children.workingFolder, "");    // the installer's own
  EXPECT_EQ(children.calls, (std::vector<std::string>{"create " + kPs + " | powershell -NoProfile", "wait 7 30000",
                                                      "release 7"}));
}

TEST(RunHidden, EndsAChildThatOutlastsTheLimit) {
  FakeChildren children;
  children.endsAfter = std::nullopt;  // a PowerShell that never returns
  EXPECT_TRUE(runHidden(children, kPs, "powershell", milliseconds(30000)));
  EXPECT_EQ(children.calls,
            (std::vector<std::string>{"create " + kPs + " | powershell", "wait 7 30000", "terminate 7",
                                      "wait 7 " + std::to_string(kEndedChildWait.count()), "release 7"}));
}

TEST(RunHidden, AChildThatCannotStartIsNotWaitedFor) {
  FakeChildren children;
  children.startable = false;
  EXPECT_FALSE(runHidden(children, kPs, "powershell", milliseconds(30000)));
  EXPECT_EQ(children.calls.size(), 1u);
}

TEST(StartHidden, LeavesTheChildRunningInItsFolder) {
  const std::string exe = R"(C:\Users\کاربر یک\AppData\Local\Programs\Tovrelin\Tovrelin.exe)";
  FakeChildren children;
  children.endsAfter = std::nullopt;
  EXPECT_TRUE(startHidden(children, exe, "\"" + exe + "\"", R"(C:\Users\کاربر یک\AppData\Local\Programs\Tovrelin)"));
  EXPECT_EQ(children.flags, kNoWindowFlag);
  EXPECT_EQ(children.workingFolder, R"(C:\Users\کاربر یک\AppData\Local\Programs\Tovrelin)");
  EXPECT_EQ(children.calls, (std::vector<std::string>{"create " + exe + " | \"" + exe + "\"", "release 7"}));

  FakeChildren unstartable;
  unstartable.startable = false;
  EXPECT_FALSE(startHidden(unstartable, exe, exe, ""));
}

}  // namespace
}  // namespace installer
