#include "shell_quote.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(QuoteForShell, WrapsAndDoublesApostrophes) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(C:\Users\clerk\Desktop\Tovrelin.lnk)", R"('C:\Users\clerk\Desktop\Tovrelin.lnk')"},
      {R"(C:\Users\shop'01\Desktop\Tovrelin.lnk)", R"('C:\Users\shop''01\Desktop\Tovrelin.lnk')"},
      {"a''b", "'a''''b'"},
      {"'", "''''"},
      {"", "''"},
      {R"(C:\Users\کاربر\Desktop)", R"('C:\Users\کاربر\Desktop')"},
      {"$env:x `n \"q\" \\", "'$env:x `n \"q\" \\'"},
      {"\xF0\x9F\x98\x80", "'\xF0\x9F\x98\x80'"},  // four-byte sequence
  };
  for (const auto& [path, literal] : cases) EXPECT_EQ(quoteForShell(path), literal) << path;
}

TEST(QuoteForShell, DoublesTheTypographicSingleQuotesThatPowerShellEndsStringsAt) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(C:\Users\O’Neil)", R"('C:\Users\O’’Neil')"},  // U+2019
      {"‘a‚b‛", "'‘‘a‚‚b‛‛'"},                            // U+2018, U+201A, U+201B
      {"“a”", "'“a”'"},                                   // double quotes need nothing
  };
  for (const auto& [path, literal] : cases) EXPECT_EQ(quoteForShell(path), literal) << path;
}

TEST(QuoteForShell, InvalidUtf8BytesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"a\xFF" "b", "'a" + fffd + "b'"},
      {"\xD9", "'" + fffd + "'"},                            // cut short at the end
      {"\xE2'", "'" + fffd + "'''"},                         // the apostrophe is not swallowed
      {"\xC0\xAF", "'" + fffd + fffd + "'"},                 // overlong
      {"\xED\xA0\x80", "'" + fffd + fffd + fffd + "'"},      // surrogate
      {"\xF4\x90\x80\x80", "'" + fffd + fffd + fffd + fffd + "'"},  // above U+10FFFF
  };
  for (const auto& [path, literal] : cases) EXPECT_EQ(quoteForShell(path), literal);
}

}  // namespace
}  // namespace installer
