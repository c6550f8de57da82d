#include "shortcut_script.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(ShortcutScript, ThreeLinesWithTheSixQuotedValuesInOrder) {
  const ShortcutPaths paths{
      R"(C:\Users\shop'01\Desktop\Tovrelin.lnk)",
      R"(C:\Users\shop'01\AppData\Local\Programs\Tovrelin\Tovrelin.exe)",
      R"(C:\Users\shop'01\AppData\Local\Programs\Tovrelin)",
      R"(C:\Users\shop'01\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Tovrelin.lnk)",
  };
  const std::string expected =
      "$ws=New-Object -ComObject WScript.Shell;\n"
      R"($s=$ws.CreateShortcut('C:\Users\shop''01\Desktop\Tovrelin.lnk');)"
      R"($s.TargetPath='C:\Users\shop''01\AppData\Local\Programs\Tovrelin\Tovrelin.exe';)"
      R"($s.WorkingDirectory='C:\Users\shop''01\AppData\Local\Programs\Tovrelin';)"
      R"($s.Description='Tovrelin v)" TOVRELIN_VERSION R"(';$s.Save();)"
      "\n"
      R"($s=$ws.CreateShortcut('C:\Users\shop''01\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Tovrelin.lnk');)"
      R"($s.TargetPath='C:\Users\shop''01\AppData\Local\Programs\Tovrelin\Tovrelin.exe';)"
      R"($s.WorkingDirectory='C:\Users\shop''01\AppData\Local\Programs\Tovrelin';)"
      R"($s.Description='Tovrelin v)" TOVRELIN_VERSION R"(';$s.Save();)";
  EXPECT_EQ(shortcutScript(paths), expected);
}

TEST(ShortcutScript, EmptyPathsStillGiveLiterals) {
  const std::string script = shortcutScript({"", "", "", ""});
  EXPECT_NE(script.find("CreateShortcut('');$s.TargetPath='';$s.WorkingDirectory='';"), std::string::npos);
  EXPECT_EQ(script.back(), ';');  // no line feed after the last line
}

}  // namespace
}  // namespace installer
