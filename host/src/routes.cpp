#include "routes.h"

#include <cctype>

namespace host {

namespace {
constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kRedirectBody = "<a href=\"/app\">Found</a>.\n";

// No other page, even one on another port of 127.0.0.1, may frame ours: a
// frame would share the page's origin and so its stored data.
void refuseFraming(Answer& a) {
  a.headers.emplace_back("Content-Security-Policy", "frame-ancestors 'none'");
  a.headers.emplace_back("X-Frame-Options", "DENY");
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

std::string_view pathOf(std::string_view target) {
  const auto end = target.find_first_of("?#");
  return end == std::string_view::npos ? target : target.substr(0, end);
}

Opener openerOf(const std::vector<std::string_view>& secFetchSiteFields) {
  for (const std::string_view value : secFetchSiteFields)
    if (sameIgnoringCase(value, "cross-site") || sameIgnoringCase(value, "same-site")) return Opener::AnotherSite;
  return Opener::OwnOrUser;
}

Answer route(std::string_view target, Method method, std::string_view page, Opener opener) {
  Answer a;
  a.headers.reserve(8);
  if (method == Method::Other) {
    a.status = 405;
    a.headers = {{"Allow", "GET, HEAD"}};
    refuseFraming(a);
    return a;
  }
  if (pathOf(target) == "/app") {
    a.status = 200;
    a.headers = {{"Content-Type", kHtml},
                 {"Cache-Control", "no-store"},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "no-referrer"},
                 // A page of another origin that opened this one gets no
                 // hold on its window, so it cannot read the data through it
                 // nor steer it to a look-alike.
                 {"Cross-Origin-Opener-Policy", "same-origin"}};
    if (opener == Opener::AnotherSite) a.headers.emplace_back("Server-Timing", "opened-by-another-site");
    refuseFraming(a);
    a.body = page;
    return a;
  }
  a.status = 302;
  a.headers = {{"Location", "/app"}};
  // Only a GET redirect carries a body (HEAD's, like a HEAD answer, has
  // none to leave out).
  if (method == Method::Get) {
    a.headers.emplace_back("Content-Type", kHtml);
    a.body = kRedirectBody;
  }
  refuseFraming(a);
  return a;
}

std::optional<unsigned> refusalForHost(const std::vector<std::string_view>& hostFields, std::uint16_t port) {
  if (hostFields.size() != 1 || hostFields[0].empty()) return 400u;
  const std::string_view host = hostFields[0];
  const std::string portPart = ":" + std::to_string(port);
  if (host.size() <= portPart.size() || host.substr(host.size() - portPart.size()) != portPart) return 421u;
  const std::string_view name = host.substr(0, host.size() - portPart.size());
  if (sameIgnoringCase(name, "127.0.0.1") || sameIgnoringCase(name, "localhost")) return std::nullopt;
  return 421u;
}

Answer refusal(unsigned status) {
  Answer a;
  a.status = status;
  refuseFraming(a);
  return a;
}

}  // namespace host
