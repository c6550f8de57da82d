// The host's answers, decided without any network: the route table (every
// path but exactly "/app" is sent to "/app"; "/app", with any query, is the
// page; only GET and HEAD are served), the check of the Host header, and the
// empty answers that refuse a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

struct Answer {
  unsigned status = 200;
  // Names and values are static text, so an answer costs no copies.
  std::vector<std::pair<std::string_view, std::string_view>> headers;
  std::string_view body;  // static storage or the embedded page
};

// The path part of a request target: everything before '?' or '#'.
std::string_view pathOf(std::string_view target);

enum class Method { Get, Head, Other };

// Who started the request, as the browser says in its Sec-Fetch-Site fields:
// another site's page (another port of 127.0.0.1 included), or the user or
// the page itself (and clients that do not say).
enum class Opener { OwnOrUser, AnotherSite };

Opener openerOf(const std::vector<std::string_view>& secFetchSiteFields);

// A HEAD answer carries the headers of the GET one; the connection leaves
// its body out. Any other method is refused with 405, whatever the path:
// the page takes nothing from a client. A page opened by another site says
// so to the page in its Server-Timing, the one answer field a page can read
// of its own loading: that window then does not take the data on its own.
Answer route(std::string_view target, Method method, std::string_view page, Opener opener = Opener::OwnOrUser);

// The refusal owed to a request by its Host fields: none when there is
// exactly one and it names this host ("127.0.0.1:<port>" or
// "localhost:<port>"), 400 when there is none or more than one, 421 when it
// names another site.
std::optional<unsigned> refusalForHost(const std::vector<std::string_view>& hostFields, std::uint16_t port);

// An empty answer with the given error status.
Answer refusal(unsigned status);

}  // namespace host
