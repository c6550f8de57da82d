// How a request to the sync folder interface is read before any file is
// touched: which paths belong to it, the bounds on bodies, the query, and
// who may send it at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::sync {

// A picture of a few MB goes in one append; a snapshot larger than this is
// written to its temporary file in several.
constexpr std::size_t kMaxAppendBytes = 8 * 1024 * 1024;
// One read answers at most this much; a longer file is read on from an offset.
constexpr std::size_t kMaxReadBytes = 8 * 1024 * 1024;
// The folder's path, sent as the body of the request that sets it.
constexpr std::size_t kMaxFolderBodyBytes = 4 * 1024;
// At most this many names of unknown files are listed (all are counted).
constexpr std::size_t kMaxOtherNames = 200;

// The request header that carries the secret the host gave its page.
constexpr std::string_view kKeyHeader = "X-Tovrelin-Key";

// "/sync" and everything under "/sync/".
bool isInterfacePath(std::string_view path);

// The largest body a request to this path may carry.
std::size_t bodyLimitFor(std::string_view path);

// A query's parameters, or nothing when it is malformed: a bad escape, a
// parameter without '=', one given twice, or one not in `allowed`.
std::optional<std::map<std::string, std::string>> parseQuery(std::string_view query,
                                                             const std::vector<std::string_view>& allowed);

// "%xx" escapes decoded ('+' stays '+'); nothing on a bad escape.
std::optional<std::string> percentDecode(std::string_view text);

// A byte count or offset in plain decimal digits (at most 15 of them).
std::optional<std::uint64_t> parseCount(std::string_view text);

// What the browser says of a request's sender. Fields that were absent
// are empty optionals.
struct SenderFacts {
  bool changesSomething = false;  // any method but GET
  std::string_view host;          // the Host field, already found to be this host's
  std::optional<std::string_view> origin;
  std::optional<std::string_view> fetchSite;  // Sec-Fetch-Site
  std::optional<std::string_view> fetchMode;  // Sec-Fetch-Mode
  std::optional<std::string_view> key;        // X-Tovrelin-Key
};

struct Refusal {
  unsigned status;
  std::string_view word;  // the reason, in the answer's body
};

// The refusal owed to a sender that is not this host's own page, checked
// in this order: the browser must say the request comes from the same
// origin (another page, even on another port of 127.0.0.1, is "same-site"
// at most) and that a script sent it with fetch in cors or same-origin
// mode (a form post or a link is "navigate", a `no-cors` fetch says so);
// an Origin, when sent (and it must be, unless the method is GET), must be
// "http://" and this Host; and, when `secret` is given, the key must be it.
std::optional<Refusal> senderRefusal(const SenderFacts& facts, std::optional<std::string_view> secret);

// Equality that takes as long whichever byte differs.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace host::sync
