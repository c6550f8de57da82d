#include "command_line.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(QuoteArgument, FollowsTheWindowsRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"-NoProfile", "-NoProfile"},
      {"", R"("")"},
      {"a b", R"("a b")"},
      {"a\tb", "\"a\tb\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a"b)", R"("a\"b")"},
      {R"(C:\Windows\System32)", R"(C:\Windows\System32)"},  // backslashes alone stay single
      {R"(C:\Program Files\)", R"("C:\Program Files\\")"},   // before the closing quote: doubled
      {R"(a\"b)", R"("a\\\"b")"},                             // before an inner quote: doubled, plus one
      {R"(a\\ b\\)", R"("a\\ b\\\\")"},
      {"line one\nline two", "\"line one\nline two\""},
      {"a\nb", "a\nb"},
      {"کاربر فروشگاه", "\"کاربر فروشگاه\""},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(quoteArgument(argument), quoted) << argument;
}

TEST(CommandLine, JoinsQuotedArgumentsWithSingleSpaces) {
  EXPECT_EQ(commandLine({"taskkill", "/IM", "Tovrelin.exe", "/F"}), "taskkill /IM Tovrelin.exe /F");
  EXPECT_EQ(commandLine({"powershell", "-Command", "$a='x y';\n$b=1"}), "powershell -Command \"$a='x y';\n$b=1\"");
  EXPECT_EQ(commandLine({R"(C:\Users\shop'01\Tovrelin.exe)"}), R"(C:\Users\shop'01\Tovrelin.exe)");
  EXPECT_EQ(commandLine({"a", "", "b"}), R"(a "" b)");
}

}  // namespace
}  // namespace installer
