#include "sync_request.h"

#include <algorithm>

namespace host::sync {

namespace {
constexpr std::string_view kRoot = "/sync";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool isInterfacePath(std::string_view path) {
  return path == kRoot || (path.size() > kRoot.size() && path.substr(0, kRoot.size()) == kRoot &&
                           path[kRoot.size()] == '/');
}

std::size_t bodyLimitFor(std::string_view path) {
  if (path == "/sync/append") return kMaxAppendBytes;
  if (path == "/sync/folder") return kMaxFolderBodyBytes;
  return 0;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<std::map<std::string, std::string>> parseQuery(std::string_view query,
                                                             const std::vector<std::string_view>& allowed) {
  std::map<std::string, std::string> values;
  if (query.empty()) return values;
  for (std::size_t start = 0; start <= query.size();) {
    auto end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = pair.substr(0, eq);
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return std::nullopt;
    auto value = percentDecode(pair.substr(eq + 1));
    if (!value || !values.emplace(std::string(key), std::move(*value)).second) return std::nullopt;
    start = end + 1;
  }
  return values;
}

std::optional<std::uint64_t> parseCount(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

std::optional<Refusal> senderRefusal(const SenderFacts& facts, std::optional<std::string_view> secret) {
  if (facts.fetchSite != std::optional<std::string_view>("same-origin")) return Refusal{403, "not-same-origin"};
  if (facts.fetchMode != std::optional<std::string_view>("cors") &&
      facts.fetchMode != std::optional<std::string_view>("same-origin"))
    return Refusal{403, "not-a-script-request"};
  if (facts.origin ? *facts.origin != "http://" + std::string(facts.host) : facts.changesSomething)
    return Refusal{403, "wrong-origin"};
  if (secret && !(facts.key && sameSecret(*facts.key, *secret))) return Refusal{403, "wrong-key"};
  return std::nullopt;
}

}  // namespace host::sync
