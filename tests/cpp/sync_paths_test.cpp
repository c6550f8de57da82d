#include "sync_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::sync::PathStyle;

struct FolderCase {
  PathStyle style;
  std::string given;
  std::optional<std::string> plain;
};

TEST(SyncPaths, FolderPathsAreAbsoluteAndPlain) {
  const std::string persian = "/home/\xd8\xb9\xd9\x84\xdb\x8c/Documents/Tovrelin";  // علی
  const FolderCase cases[] = {
      {PathStyle::Posix, "/home/a/Documents/Tovrelin", "/home/a/Documents/Tovrelin"},
      {PathStyle::Posix, "/home/a/Documents/Tovrelin///", "/home/a/Documents/Tovrelin"},
      {PathStyle::Posix, persian, persian},
      {PathStyle::Posix, "/", "/"},
      {PathStyle::Posix, "home/a", std::nullopt},
      {PathStyle::Posix, "", std::nullopt},
      {PathStyle::Posix, "~/Documents", std::nullopt},
      {PathStyle::Posix, "/home/a/../b", std::nullopt},
      {PathStyle::Posix, "/home/./a", std::nullopt},
      {PathStyle::Posix, "/home/a/..", std::nullopt},
      {PathStyle::Posix, "/home/a\nb", std::nullopt},
      {PathStyle::Posix, std::string("/home/a\0b", 9), std::nullopt},
      {PathStyle::Posix, "/home/\xff", std::nullopt},
      {PathStyle::Posix, "/home/..a/b.", "/home/..a/b."},
      {PathStyle::Posix, "/" + std::string(1024, 'a'), std::nullopt},
      {PathStyle::Posix, "/" + std::string(1023, 'a'), "/" + std::string(1023, 'a')},
      {PathStyle::Windows, "C:\\Users\\a\\Documents\\Tovrelin", "C:\\Users\\a\\Documents\\Tovrelin"},
      {PathStyle::Windows, "c:/Users/a/Documents/Tovrelin/", "c:\\Users\\a\\Documents\\Tovrelin"},
      {PathStyle::Windows, "C:\\", "C:\\"},
      {PathStyle::Windows, "\\\\server\\share\\Tovrelin", "\\\\server\\share\\Tovrelin"},
      {PathStyle::Windows, "\\\\server\\share", "\\\\server\\share"},
      {PathStyle::Windows, "C:", std::nullopt},
      {PathStyle::Windows, "C:Tovrelin", std::nullopt},
      {PathStyle::Windows, "\\Users\\a", std::nullopt},
      {PathStyle::Windows, "Users\\a", std::nullopt},
      {PathStyle::Windows, "\\\\?\\C:\\Users", std::nullopt},
      {PathStyle::Windows, "\\\\.\\PhysicalDrive0", std::nullopt},
      {PathStyle::Windows, "\\\\server", std::nullopt},
      {PathStyle::Windows, "\\\\server\\\\share", std::nullopt},
      {PathStyle::Windows, "C:\\Users\\..\\Public", std::nullopt},
      {PathStyle::Windows, "C:\\Users\\a:stream", std::nullopt},
      {PathStyle::Windows, "C:\\Users\\a*", std::nullopt},
      {PathStyle::Windows, "C:\\Users\\a|b", std::nullopt},
      {PathStyle::Windows, "/home/a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.style == PathStyle::Windows ? "windows " : "posix ") + c.given);
    EXPECT_EQ(host::sync::plainFolderPath(c.given, c.style), c.plain);
  }
}

TEST(SyncPaths, NamesJoinTheFolderWithTheStylesSeparator) {
  EXPECT_EQ(host::sync::pathInFolder("/d/T", "pictures/x.jpg", PathStyle::Posix), "/d/T/pictures/x.jpg");
  EXPECT_EQ(host::sync::pathInFolder("/", "a.changes.jsonl", PathStyle::Posix), "/a.changes.jsonl");
  EXPECT_EQ(host::sync::pathInFolder("C:\\T", "pictures/x.jpg", PathStyle::Windows), "C:\\T\\pictures\\x.jpg");
  EXPECT_EQ(host::sync::pathInFolder("C:\\", "a.changes.jsonl", PathStyle::Windows), "C:\\a.changes.jsonl");
  EXPECT_EQ(host::sync::defaultFolderIn("/home/a/Documents", PathStyle::Posix), "/home/a/Documents/Tovrelin");
  EXPECT_EQ(host::sync::defaultFolderIn("C:\\Users\\a\\Documents", PathStyle::Windows),
            "C:\\Users\\a\\Documents\\Tovrelin");
}

TEST(SyncPaths, Utf8IsCheckedWhole) {
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {"", true},
      {"abc", true},
      {"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", true},  // سلام
      {"\xe2\x80\x8c", true},                      // ZWNJ
      {"\xf0\x9f\x98\x80", true},                  // U+1F600
      {"\xd8", false},                             // cut short
      {"\xe2\x80", false},
      {"\xc0\xaf", false},          // overlong '/'
      {"\xe0\x80\xaf", false},      // overlong '/'
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\x80", false},
      {"a\xffz", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::sync::isUtf8(c.text), c.ok);
  }
}

}  // namespace
