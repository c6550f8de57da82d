#include "windows_path.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

struct JoinCase {
  std::vector<std::string> elements;
  std::string joined;
};

TEST(JoinPath, JoinsWithBackslashesAndCleans) {
  const JoinCase cases[] = {
      {{R"(C:\Users\clerk\AppData\Local)", "Programs", "Tovrelin"}, R"(C:\Users\clerk\AppData\Local\Programs\Tovrelin)"},
      {{R"(C:\Users\clerk\AppData\Local\)", "Programs"}, R"(C:\Users\clerk\AppData\Local\Programs)"},
      {{R"(C:/Users//clerk\\Local)", "Programs"}, R"(C:\Users\clerk\Local\Programs)"},
      {{R"(C:\Users\.\clerk\tmp\..\Local)", "Programs"}, R"(C:\Users\clerk\Local\Programs)"},
      {{R"(C:\..\..\x)", "y"}, R"(C:\x\y)"},
      {{"", "Programs", "Tovrelin"}, R"(Programs\Tovrelin)"},
      {{"", "Desktop", "", "Tovrelin.lnk"}, R"(Desktop\Tovrelin.lnk)"},
      {{R"(..\up)", "Programs"}, R"(..\up\Programs)"},
      {{R"(a\..\..)", ".."}, R"(..\..)"},
      {{R"(\\server\share\profiles\clerk)", "Programs"}, R"(\\server\share\profiles\clerk\Programs)"},
      {{R"(\\server\share\..)", "Programs"}, R"(\\server\share\Programs)"},
      {{"C:", "Programs"}, "C:Programs"},
      {{R"(C:\Users\کاربر فروشگاه)", "Desktop"}, R"(C:\Users\کاربر فروشگاه\Desktop)"},
      {{"", ""}, ""},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(joinPath(c.elements), c.joined) << "first element: " << c.elements.front();
  }
}

TEST(CleanPath, EmptyRemainderIsTheCurrentFolder) {
  EXPECT_EQ(cleanPath(""), ".");
  EXPECT_EQ(cleanPath(R"(a\..)"), ".");
  EXPECT_EQ(cleanPath(R"(C:\)"), R"(C:\)");
}

TEST(FolderChain, ListsEachLevelBelowTheRoot) {
  EXPECT_EQ(folderChain(R"(C:\a\b)"), (std::vector<std::string>{R"(C:\a)", R"(C:\a\b)"}));
  EXPECT_EQ(folderChain(R"(Programs\Tovrelin)"), (std::vector<std::string>{"Programs", R"(Programs\Tovrelin)"}));
  EXPECT_EQ(folderChain(R"(\\server\share\a\b)"),
            (std::vector<std::string>{R"(\\server\share\a)", R"(\\server\share\a\b)"}));
  EXPECT_TRUE(folderChain(R"(C:\)").empty());
  EXPECT_TRUE(folderChain("").empty());
}

TEST(IsAbsolutePath, OnlyDriveRootedAndSharePaths) {
  EXPECT_TRUE(isAbsolutePath(R"(C:\Windows)"));
  EXPECT_TRUE(isAbsolutePath("C:/Windows"));
  EXPECT_TRUE(isAbsolutePath(R"(\\server\share)"));
  EXPECT_FALSE(isAbsolutePath("C:Windows"));
  EXPECT_FALSE(isAbsolutePath(R"(\Windows)"));
  EXPECT_FALSE(isAbsolutePath("."));
  EXPECT_FALSE(isAbsolutePath(""));
}

}  // namespace
}  // namespace installer
