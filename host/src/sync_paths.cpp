#include "sync_paths.h"

#include <vector>

namespace host::sync {

namespace {

char separatorOf(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

bool isSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The part after the root ("C:\", "\\server\share\" or "/"), and the root's
// length, or nothing when the path is not absolute.
std::optional<std::size_t> rootLength(std::string_view p, PathStyle style) {
  if (style == PathStyle::Posix) return p.size() >= 1 && p[0] == '/' ? std::optional<std::size_t>(1) : std::nullopt;
  if (p.size() >= 3 && isDriveLetter(p[0]) && p[1] == ':' && p[2] == '\\') return 3;
  if (p.size() < 2 || p[0] != '\\' || p[1] != '\\') return std::nullopt;
  // A share: \\server\share, neither part empty nor "?" nor "."
  const auto serverEnd = p.find('\\', 2);
  if (serverEnd == std::string_view::npos || serverEnd == 2) return std::nullopt;
  const std::string_view server = p.substr(2, serverEnd - 2);
  if (server == "?" || server == ".") return std::nullopt;
  auto shareEnd = p.find('\\', serverEnd + 1);
  if (shareEnd == serverEnd + 1) return std::nullopt;
  if (shareEnd == std::string_view::npos) shareEnd = p.size();
  return shareEnd;
}

bool hasControlCharacter(std::string_view p) {
  for (unsigned char c : p)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Whether any step between separators is "." or "..".
bool hasDotStep(std::string_view rest) {
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view step = rest.substr(start, end - start);
    if (step == "." || step == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    unsigned long code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      extra = 1, code = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2, code = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      code = (code << 6) | (d & 0x3f);
    }
    const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

std::optional<std::string> plainFolderPath(std::string_view path, PathStyle style) {
  if (path.empty() || path.size() > kMaxFolderPathBytes || !isUtf8(path) || hasControlCharacter(path))
    return std::nullopt;
  std::string p(path);
  if (style == PathStyle::Windows)
    for (char& c : p)
      if (c == '/') c = '\\';
  const auto root = rootLength(p, style);
  if (!root) return std::nullopt;
  while (p.size() > *root && isSeparator(p.back(), style)) p.pop_back();
  std::string rest = p.substr(*root);
  if (style == PathStyle::Posix)
    for (char& c : rest)
      if (c == '/') c = '\\';  // only for the step check below
  if (hasDotStep(rest)) return std::nullopt;
  // Windows names take none of these; ':' would name a stream of a file.
  if (style == PathStyle::Windows && rest.find_first_of(":*?\"<>|") != std::string::npos) return std::nullopt;
  return p;
}

std::string pathInFolder(std::string_view folder, std::string_view name, PathStyle style) {
  std::string full(folder);
  if (full.empty() || !isSeparator(full.back(), style)) full += separatorOf(style);
  for (char c : name) full += c == '/' ? separatorOf(style) : c;
  return full;
}

std::string defaultFolderIn(std::string_view documents, PathStyle style) {
  return pathInFolder(documents, "Tovrelin", style);
}

}  // namespace host::sync
