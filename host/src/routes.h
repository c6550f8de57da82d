// The host's route table: every path but exactly "/app" is sent to "/app";
// "/app" (with any query) answers with the page. Methods are not told apart.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

struct Answer {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string_view body;  // static storage or the embedded page
};

// The path part of a request target: everything before '?' or '#'.
std::string_view pathOf(std::string_view target);

// isGet: the request's method is GET (only GET redirects carry a body).
Answer route(std::string_view target, bool isGet, std::string_view page);

}  // namespace host
