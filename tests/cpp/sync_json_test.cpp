#include "sync_json.h"

#include <gtest/gtest.h>

namespace {

TEST(SyncJson, StringsAreQuotedAndEscaped) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"C:\\Users\\a", "\"C:\\\\Users\\\\a\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\nb\tc\x01", "\"a\\u000ab\\u0009c\\u0001\""},
      {"\x7f", "\"\\u007f\""},
      {"\xd8\xb9\xd9\x84\xdb\x8c", "\"\xd8\xb9\xd9\x84\xdb\x8c\""},
      {"/home/\xff", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::sync::jsonString(c.text), c.json);
  }
  EXPECT_EQ(host::sync::errorJson("bad-name"), "{\"error\":\"bad-name\"}");
}

TEST(SyncJson, HexTextOfBytes) {
  EXPECT_EQ(host::sync::hexText(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
  EXPECT_EQ(host::sync::hexText(""), "");
}

}  // namespace
