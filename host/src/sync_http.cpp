#include "sync_http.h"

#include <boost/beast/http/field.hpp>

namespace host::sync {

namespace http = boost::beast::http;

namespace {
template <class Name>
std::optional<std::string_view> field(const http::request_header<>& head, Name name) {
  const auto it = head.find(name);
  if (it == head.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}
}  // namespace

SyncRequest syncRequestOf(const http::request_header<>& head, std::string_view body) {
  SyncRequest r;
  r.method = std::string_view(head.method_string().data(), head.method_string().size());
  r.target = std::string_view(head.target().data(), head.target().size());
  r.sender.changesSomething = head.method() != http::verb::get;
  r.sender.host = field(head, http::field::host).value_or(std::string_view{});
  r.sender.origin = field(head, http::field::origin);
  r.sender.fetchSite = field(head, boost::beast::string_view("Sec-Fetch-Site"));
  r.sender.fetchMode = field(head, boost::beast::string_view("Sec-Fetch-Mode"));
  r.sender.key = field(head, boost::beast::string_view(kKeyHeader.data(), kKeyHeader.size()));
  r.body = body;
  return r;
}

}  // namespace host::sync
