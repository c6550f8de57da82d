#include "routes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

std::string header(const host::Answer& a, const std::string& name) {
  for (const auto& [n, v] : a.headers)
    if (n == name) return v;
  return "<none>";
}

struct RouteCase {
  const char* target;
  bool isGet;
  unsigned status;
  const char* location;
  bool hasBody;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << (c.isGet ? "GET " : "POST ") << c.target; }

class RouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTable, AnswersByPathOnly) {
  const RouteCase c = GetParam();
  const std::string_view page = "<html>page</html>";
  const host::Answer a = host::route(c.target, c.isGet, page);
  EXPECT_EQ(a.status, c.status);
  EXPECT_EQ(header(a, "Location"), c.location);
  if (c.status == 200) {
    EXPECT_EQ(a.body, page);
    EXPECT_EQ(header(a, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(header(a, "Cache-Control"), "no-store");
  } else if (c.hasBody) {
    EXPECT_EQ(a.body, "<a href=\"/app\">Found</a>.\n");
    EXPECT_EQ(header(a, "Content-Type"), "text/html; charset=utf-8");
  } else {
    EXPECT_TRUE(a.body.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RouteTable,
    ::testing::Values(RouteCase{"/", true, 302, "/app", true}, RouteCase{"/app", true, 200, "<none>", true},
                      RouteCase{"/app?x=1", true, 200, "<none>", true}, RouteCase{"/app/", true, 302, "/app", true},
                      RouteCase{"/favicon.ico", true, 302, "/app", true}, RouteCase{"/App", true, 302, "/app", true},
                      RouteCase{"/application", true, 302, "/app", true},
                      RouteCase{"/app", false, 200, "<none>", true}, RouteCase{"/", false, 302, "/app", false}),
    [](const ::testing::TestParamInfo<RouteCase>& info) {
      std::string name = std::string(info.param.isGet ? "get" : "other") + "_";
      for (const char* p = info.param.target; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name + "_" + std::to_string(info.index);
    });

}  // namespace
