#include "routes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string header(const host::Answer& a, const std::string& name) {
  for (const auto& [n, v] : a.headers)
    if (n == name) return std::string(v);
  return "<none>";
}

using host::Method;

struct RouteCase {
  const char* target;
  Method method;
  unsigned status;
  const char* location;
  bool hasBody;
};

const char* methodName(Method m) { return m == Method::Get ? "get" : m == Method::Head ? "head" : "other"; }

void PrintTo(const RouteCase& c, std::ostream* os) { *os << methodName(c.method) << ' ' << c.target; }

class RouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTable, AnswersByPathAndMethod) {
  const RouteCase c = GetParam();
  const std::string_view page = "<html>page</html>";
  const host::Answer a = host::route(c.target, c.method, page);
  EXPECT_EQ(a.status, c.status);
  EXPECT_EQ(header(a, "Location"), c.location);
  EXPECT_EQ(header(a, "Content-Security-Policy"), "frame-ancestors 'none'");
  EXPECT_EQ(header(a, "X-Frame-Options"), "DENY");
  EXPECT_EQ(header(a, "Allow"), c.status == 405 ? "GET, HEAD" : "<none>");
  EXPECT_EQ(header(a, "Cross-Origin-Opener-Policy"), c.status == 200 ? "same-origin" : "<none>");
  if (c.status == 200) {
    EXPECT_EQ(a.body, page);
    EXPECT_EQ(header(a, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(header(a, "Cache-Control"), "no-store");
    EXPECT_EQ(header(a, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header(a, "Referrer-Policy"), "no-referrer");
  } else if (c.hasBody) {
    EXPECT_EQ(a.body, "<a href=\"/app\">Found</a>.\n");
    EXPECT_EQ(header(a, "Content-Type"), "text/html; charset=utf-8");
  } else {
    EXPECT_TRUE(a.body.empty());
    EXPECT_EQ(header(a, "Content-Type"), "<none>");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RouteTable,
    ::testing::Values(RouteCase{"/", Method::Get, 302, "/app", true},
                      RouteCase{"/app", Method::Get, 200, "<none>", true},
                      RouteCase{"/app?x=1", Method::Get, 200, "<none>", true},
                      RouteCase{"/app/", Method::Get, 302, "/app", true},
                      RouteCase{"/favicon.ico", Method::Get, 302, "/app", true},
                      RouteCase{"/App", Method::Get, 302, "/app", true},
                      RouteCase{"/application", Method::Get, 302, "/app", true},
                      // HEAD: the GET answer's headers; the connection drops the body.
                      RouteCase{"/app", Method::Head, 200, "<none>", true},
                      RouteCase{"/", Method::Head, 302, "/app", false},
                      // POST, PUT, DELETE, TRACE and the rest: refused on every path.
                      RouteCase{"/app", Method::Other, 405, "<none>", false},
                      RouteCase{"/app?x=1", Method::Other, 405, "<none>", false},
                      RouteCase{"/", Method::Other, 405, "<none>", false}),
    [](const ::testing::TestParamInfo<RouteCase>& info) {
      std::string name = std::string(methodName(info.param.method)) + "_";
      for (const char* p = info.param.target; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name + "_" + std::to_string(info.index);
    });

TEST(HostField, OnlyThisHostsOwnAddressIsServed) {
  constexpr std::uint16_t port = 28461;
  struct Case {
    std::vector<std::string_view> fields;
    std::optional<unsigned> refusal;
  } cases[] = {
      {{"127.0.0.1:28461"}, std::nullopt},
      {{"localhost:28461"}, std::nullopt},
      {{"LocalHost:28461"}, std::nullopt},  // host names ignore case
      {{}, 400u},
      {{""}, 400u},
      {{"127.0.0.1:28461", "127.0.0.1:28461"}, 400u},
      {{"evil.example"}, 421u},
      {{"evil.example:28461"}, 421u},
      {{"127.0.0.1"}, 421u},  // the port is part of the page's origin
      {{"localhost"}, 421u},
      {{"127.0.0.1:28462"}, 421u},
      {{"127.0.0.1:028461"}, 421u},
      {{"127.0.0.1:2846"}, 421u},
      {{"x127.0.0.1:28461"}, 421u},
      {{"localhost.evil.example:28461"}, 421u},
      {{"127.0.0.1:28461.evil.example"}, 421u},
      {{":28461"}, 421u},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (auto f : c.fields) shown += "[" + std::string(f) + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(host::refusalForHost(c.fields, port), c.refusal);
  }
}

TEST(Refusal, IsEmptyAndCannotBeFramed) {
  for (unsigned status : {400u, 413u, 414u, 421u, 431u}) {
    const host::Answer a = host::refusal(status);
    EXPECT_EQ(a.status, status);
    EXPECT_TRUE(a.body.empty());
    EXPECT_EQ(header(a, "Content-Security-Policy"), "frame-ancestors 'none'");
    EXPECT_EQ(header(a, "X-Frame-Options"), "DENY");
  }
}

}  // namespace

// Only the page's own answer says who opened it, and only another site's
// opening is marked: the user's (none), the page's own (same-origin) and a
// client that says nothing are not.
TEST(RouteOpener, MarksThePageOpenedByAnotherSite) {
  const std::string_view page = "<html>page</html>";
  using Fields = std::vector<std::string_view>;
  const std::vector<std::pair<Fields, bool>> cases = {
      {{}, false},          {{"none"}, false},      {{"same-origin"}, false},
      {{"cross-site"}, true}, {{"same-site"}, true}, {{"Cross-Site"}, true},
      {{"none", "cross-site"}, true}, {{"elsewhere"}, false},
  };
  for (const auto& [fields, marked] : cases) {
    const host::Opener opener = host::openerOf(fields);
    EXPECT_EQ(opener == host::Opener::AnotherSite, marked) << (fields.empty() ? "(none)" : std::string(fields[0]));
    EXPECT_EQ(header(host::route("/app", Method::Get, page, opener), "Server-Timing"),
              marked ? "opened-by-another-site" : "<none>");
    EXPECT_EQ(header(host::route("/", Method::Get, page, opener), "Server-Timing"), "<none>");
  }
}
