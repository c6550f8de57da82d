// The names the sync folder interface lets the page touch. Each PC writes
// only files of its own, so a sync service never sees two writers of one
// file; every name says whose it is or, for a picture, what it holds.
//
//   <device>.changes.jsonl            a PC's change sets, appended in order
//   <device>.snapshot.json            a PC's whole shop, now and then
//   pictures/<sha256>.<ext>           a picture by its fingerprint, once
//   <one of the above>.<token>.tmp    a file being written, renamed when whole
//
// <device> is 1 to 64 of a-z, 0-9 and '-', starting with a letter or digit;
// <sha256> is 64 lower-case hex digits; <ext> is jpg, png, webp or gif;
// <token> is 1 to 32 of a-z and 0-9. Lower case only: the folder may be
// kept in step between a Windows PC, which does not tell case apart, and
// one that does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::sync {

enum class FileKind { Changes, Snapshot, Picture, Temporary };

struct SyncName {
  FileKind kind;
  // For a temporary file, the name it is renamed to when whole; for the
  // others, the name itself.
  std::string finalName;
};

// The sub-folder that holds the pictures; the only one the host enters.
constexpr std::string_view kPicturesFolder = "pictures";

constexpr std::size_t kMaxDeviceIdLength = 64;
constexpr std::size_t kMaxTokenLength = 32;

// What a name is, or nothing when it is none of the kinds above (a path
// with "..", an absolute path, a backslash, another sub-folder, a sync
// service's conflict copy, any other file).
std::optional<SyncName> classifyName(std::string_view name);

// The kind's word in the interface's answers.
std::string_view kindWord(FileKind kind);

}  // namespace host::sync
