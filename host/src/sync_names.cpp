#include "sync_names.h"

namespace host::sync {

namespace {

bool isLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isLowerHex(char c) { return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9'); }

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool isDeviceId(std::string_view id) {
  if (id.empty() || id.size() > kMaxDeviceIdLength || !isLowerAlnum(id.front())) return false;
  for (char c : id)
    if (!isLowerAlnum(c) && c != '-') return false;
  return true;
}

bool isToken(std::string_view token) {
  if (token.empty() || token.size() > kMaxTokenLength) return false;
  for (char c : token)
    if (!isLowerAlnum(c)) return false;
  return true;
}

bool isPictureFile(std::string_view file) {
  constexpr std::size_t kHexDigits = 64;
  if (file.size() <= kHexDigits + 1 || file[kHexDigits] != '.') return false;
  for (std::size_t i = 0; i < kHexDigits; ++i)
    if (!isLowerHex(file[i])) return false;
  const std::string_view ext = file.substr(kHexDigits + 1);
  return ext == "jpg" || ext == "png" || ext == "webp" || ext == "gif";
}

// A name of one of the three lasting kinds.
std::optional<FileKind> lastingKind(std::string_view name) {
  const std::string_view pictures = kPicturesFolder;
  if (name.size() > pictures.size() + 1 && name.substr(0, pictures.size()) == pictures &&
      name[pictures.size()] == '/')
    return isPictureFile(name.substr(pictures.size() + 1)) ? std::optional<FileKind>(FileKind::Picture)
                                                           : std::nullopt;
  constexpr std::string_view kChanges = ".changes.jsonl";
  constexpr std::string_view kSnapshot = ".snapshot.json";
  if (endsWith(name, kChanges) && isDeviceId(name.substr(0, name.size() - kChanges.size())))
    return FileKind::Changes;
  if (endsWith(name, kSnapshot) && isDeviceId(name.substr(0, name.size() - kSnapshot.size())))
    return FileKind::Snapshot;
  return std::nullopt;
}

}  // namespace

std::optional<SyncName> classifyName(std::string_view name) {
  if (const auto kind = lastingKind(name)) return SyncName{*kind, std::string(name)};
  constexpr std::string_view kTmp = ".tmp";
  if (!endsWith(name, kTmp)) return std::nullopt;
  const std::string_view rest = name.substr(0, name.size() - kTmp.size());
  const auto dot = rest.rfind('.');
  if (dot == std::string_view::npos || !isToken(rest.substr(dot + 1))) return std::nullopt;
  const std::string_view finalName = rest.substr(0, dot);
  if (!lastingKind(finalName)) return std::nullopt;
  return SyncName{FileKind::Temporary, std::string(finalName)};
}

std::string_view kindWord(FileKind kind) {
  switch (kind) {
    case FileKind::Changes: return "changes";
    case FileKind::Snapshot: return "snapshot";
    case FileKind::Picture: return "picture";
    case FileKind::Temporary: return "temporary";
  }
  return "";
}

}  // namespace host::sync
