#include "windows_path.h"

#include <cstddef>

namespace installer {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isBareDrive(const std::string& s) { return s.size() == 2 && isDriveLetter(s[0]) && s[1] == ':'; }

// Length of the "C:" or "\\server\share" prefix, or 0.
std::size_t volumeLength(const std::string& path) {
  if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') return 2;
  if (path.size() < 5 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2])) return 0;
  std::size_t i = 3;
  while (i < path.size() && !isSeparator(path[i])) ++i;  // server
  if (i + 1 >= path.size() || isSeparator(path[i + 1])) return 0;
  ++i;
  while (i < path.size() && !isSeparator(path[i])) ++i;  // share
  return i;
}

std::string withBackslashes(std::string s) {
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

}  // namespace

std::string cleanPath(const std::string& path) {
  const std::size_t volume = volumeLength(path);
  const std::string rest = path.substr(volume);
  // A share is always rooted: "\\server\share" names its top folder.
  const bool rooted = volume > 2 || (!rest.empty() && isSeparator(rest[0]));

  std::vector<std::string> kept;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string element = rest.substr(start, end - start);
    if (element.empty() || element == ".") {
      // dropped
    } else if (element == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);  // a relative path may climb above its start
      }
    } else {
      kept.push_back(element);
    }
    start = end + 1;
  }

  std::string out = withBackslashes(path.substr(0, volume));
  if (rooted) out += '\\';
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\\';
    out += kept[i];
  }
  if (!rooted && kept.empty()) out += '.';
  return out;
}

std::string joinPath(const std::vector<std::string>& elements) {
  std::string joined;
  for (const std::string& element : elements) {
    if (element.empty()) continue;
    if (!joined.empty() && !isBareDrive(joined)) joined += '\\';
    joined += element;
  }
  return joined.empty() ? joined : cleanPath(joined);
}

std::vector<std::string> folderChain(const std::string& path) {
  const std::string clean = cleanPath(path);
  const std::size_t volume = volumeLength(clean);
  std::size_t start = volume;
  if (start < clean.size() && clean[start] == '\\') ++start;  // the root itself exists

  std::vector<std::string> chain;
  for (std::size_t i = start; i <= clean.size(); ++i) {
    if (i == clean.size() || clean[i] == '\\') {
      const std::string element = clean.substr(start, i - start);
      if (!element.empty() && element != ".") chain.push_back(clean.substr(0, i));
      start = i + 1;
    }
  }
  return chain;
}

bool isAbsolutePath(const std::string& path) {
  const std::size_t volume = volumeLength(path);
  if (volume > 2) return true;
  return volume == 2 && path.size() > 2 && isSeparator(path[2]);
}

}  // namespace installer
