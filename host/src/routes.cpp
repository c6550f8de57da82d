#include "routes.h"

namespace host {

namespace {
constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kRedirectBody = "<a href=\"/app\">Found</a>.\n";
}  // namespace

std::string_view pathOf(std::string_view target) {
  const auto end = target.find_first_of("?#");
  return end == std::string_view::npos ? target : target.substr(0, end);
}

Answer route(std::string_view target, bool isGet, std::string_view page) {
  Answer a;
  if (pathOf(target) == "/app") {
    a.status = 200;
    a.headers = {{"Content-Type", std::string(kHtml)}, {"Cache-Control", "no-store"}};
    a.body = page;
    return a;
  }
  a.status = 302;
  a.headers = {{"Location", "/app"}};
  if (isGet) {
    a.headers.emplace_back("Content-Type", std::string(kHtml));
    a.body = kRedirectBody;
  }
  return a;
}

}  // namespace host
