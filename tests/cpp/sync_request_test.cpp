#include "sync_request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::sync::SenderFacts;

TEST(SyncRequest, InterfacePathsAndTheirBodyBounds) {
  EXPECT_TRUE(host::sync::isInterfacePath("/sync"));
  EXPECT_TRUE(host::sync::isInterfacePath("/sync/"));
  EXPECT_TRUE(host::sync::isInterfacePath("/sync/append"));
  EXPECT_FALSE(host::sync::isInterfacePath("/syncx"));
  EXPECT_FALSE(host::sync::isInterfacePath("/app"));
  EXPECT_FALSE(host::sync::isInterfacePath("/Sync/append"));
  EXPECT_EQ(host::sync::bodyLimitFor("/sync/append"), 8u * 1024 * 1024);
  EXPECT_EQ(host::sync::bodyLimitFor("/sync/folder"), 4096u);
  for (const char* path : {"/sync/key", "/sync/list", "/sync/read", "/sync/rename", "/sync/other", "/sync"})
    EXPECT_EQ(host::sync::bodyLimitFor(path), 0u) << path;
}

TEST(SyncRequest, QueriesAreReadStrictly) {
  using Map = std::map<std::string, std::string>;
  const std::vector<std::string_view> allowed = {"name", "at"};
  const struct {
    std::string query;
    std::optional<Map> values;
  } cases[] = {
      {"", Map{}},
      {"name=a.changes.jsonl&at=0", Map{{"name", "a.changes.jsonl"}, {"at", "0"}}},
      {"name=pictures%2Fx.jpg", Map{{"name", "pictures/x.jpg"}}},
      {"name=%2e%2e%2Fx", Map{{"name", "../x"}}},  // decoded here, refused by the name check
      {"name=a+b", Map{{"name", "a+b"}}},
      {"name=", Map{{"name", ""}}},
      {"name=%252e", Map{{"name", "%2e"}}},  // decoded once only
      {"name", std::nullopt},
      {"name=a&name=b", std::nullopt},
      {"other=1", std::nullopt},
      {"name=a&", std::nullopt},
      {"&name=a", std::nullopt},
      {"name=%2", std::nullopt},
      {"name=%zz", std::nullopt},
      {"name=a%", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(host::sync::parseQuery(c.query, allowed), c.values);
  }
}

TEST(SyncRequest, CountsArePlainDecimal) {
  EXPECT_EQ(host::sync::parseCount("0"), 0u);
  EXPECT_EQ(host::sync::parseCount("123"), 123u);
  EXPECT_EQ(host::sync::parseCount("999999999999999"), 999999999999999u);
  for (const char* bad : {"", "-1", "+1", "1e3", "0x10", " 1", "1 ", "1000000000000000", "\xdb\xb1"})
    EXPECT_EQ(host::sync::parseCount(bad), std::nullopt) << bad;
}

TEST(SyncRequest, OnlyTheHostsOwnPageMaySend) {
  const std::string host = "127.0.0.1:28461";
  const std::string own = "http://" + host;
  const std::string secret(64, 'k');
  // What Chromium sends with a fetch from the page itself.
  const auto page = [&](bool post) {
    SenderFacts f;
    f.changesSomething = post;
    f.host = host;
    if (post) f.origin = own;
    f.fetchSite = "same-origin";
    f.fetchMode = "cors";
    f.key = secret;
    return f;
  };
  struct Case {
    const char* name;
    SenderFacts facts;
    std::optional<std::string_view> refusal;
  };
  std::vector<Case> cases;
  cases.push_back({"page's GET", page(false), std::nullopt});
  cases.push_back({"page's POST", page(true), std::nullopt});
  auto f = page(false);
  f.origin = own;
  cases.push_back({"GET with its Origin", f, std::nullopt});
  f = page(true);
  f.fetchMode = "same-origin";
  cases.push_back({"same-origin mode", f, std::nullopt});
  f = page(true);
  f.fetchSite = "same-site";
  f.origin = "http://127.0.0.1:8080";
  cases.push_back({"another port's page", f, "not-same-origin"});
  f = page(true);
  f.fetchSite = "cross-site";
  f.origin = "https://evil.example";
  cases.push_back({"another site", f, "not-same-origin"});
  f = page(false);
  f.fetchSite = "none";
  cases.push_back({"typed in the address bar", f, "not-same-origin"});
  f = page(false);
  f.fetchSite.reset();
  cases.push_back({"no fetch metadata", f, "not-same-origin"});
  f = page(true);
  f.fetchMode = "navigate";
  cases.push_back({"a form post", f, "not-a-script-request"});
  f = page(true);
  f.fetchMode = "no-cors";
  cases.push_back({"a no-cors fetch", f, "not-a-script-request"});
  f = page(true);
  f.fetchMode.reset();
  cases.push_back({"no mode", f, "not-a-script-request"});
  f = page(true);
  f.origin.reset();
  cases.push_back({"a POST without Origin", f, "wrong-origin"});
  f = page(true);
  f.origin = "http://localhost:28461";
  cases.push_back({"Origin of the other name", f, "wrong-origin"});
  f = page(false);
  f.origin = "null";
  cases.push_back({"opaque Origin", f, "wrong-origin"});
  f = page(true);
  f.key.reset();
  cases.push_back({"no key", f, "wrong-key"});
  f = page(true);
  f.key = std::string(63, 'k') + "j";
  cases.push_back({"wrong key", f, "wrong-key"});
  f = page(true);
  f.key = std::string(63, 'k');
  cases.push_back({"short key", f, "wrong-key"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = host::sync::senderRefusal(c.facts, std::string_view(secret));
    ASSERT_EQ(r.has_value(), c.refusal.has_value());
    if (!r) continue;
    EXPECT_EQ(r->status, 403u);
    EXPECT_EQ(r->word, *c.refusal);
  }
  // Asking for the key needs no key, only the page's own origin.
  auto asking = page(false);
  asking.key.reset();
  EXPECT_EQ(host::sync::senderRefusal(asking, std::nullopt), std::nullopt);
  asking.fetchSite = "same-site";
  EXPECT_TRUE(host::sync::senderRefusal(asking, std::nullopt).has_value());
}

}  // namespace
