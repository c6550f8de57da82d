// The file calls of the sync folder interface, one implementation per
// platform (folder_files_posix.cpp, folder_files_win32.cpp). Paths are
// UTF-8 and already checked and joined by the callers. No call follows a
// link inside the folder: a symbolic link or a junction is reported as
// such and never opened, so nothing leads out of the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::folder_files {

enum class Outcome {
  Ok,
  NotFound,
  IsLink,       // a symbolic link or a junction
  WrongType,    // a folder where a file was asked for, or the other way round
  SizeDiffers,  // an append at an offset other than the file's end
  Failed,       // the system refused; `detail` names the call and says why
};

struct Result {
  Outcome outcome = Outcome::Ok;
  std::string detail;
};

struct Entry {
  std::string name;
  bool isFile = false;
  bool isFolder = false;
  bool isLink = false;
  std::uint64_t size = 0;
  std::int64_t modifiedMs = 0;  // since 1970, UTC
};

// The folder the user set: Ok when it is a folder (the folder itself may be
// reached through a link; it is the user's choice), NotFound, or WrongType.
Result folderState(const std::string& path);

// Creates the folder and any missing folders above it.
Result makeFolders(const std::string& path);

// A folder inside the sync folder (the pictures' one): Ok when it is a real
// folder, IsLink, NotFound or WrongType. `create` makes it when missing.
Result innerFolder(const std::string& path, bool create);

// The folder's entries, "." and ".." left out, links not followed.
Result listFolder(const std::string& path, std::vector<Entry>& entries);

// Up to `most` bytes from offset `from`, and the file's size. A `from`
// beyond the end reads nothing (the caller compares it with the size).
Result readFrom(const std::string& path, std::uint64_t from, std::size_t most, std::string& bytes,
                std::uint64_t& size);

// Writes `bytes` at offset `at`, which must be the file's size (0 creates a
// missing file); with `restart`, an offset of 0 empties an existing file
// first. The bytes are on the disk when it returns Ok; a write that fails
// part way is cut back to `at`. `size` is the file's size afterwards (or
// its size as found, for SizeDiffers).
Result appendAt(const std::string& path, std::uint64_t at, std::string_view bytes, bool restart, std::uint64_t& size);

// Renames a file over another, in one step that a reader never sees half
// done; neither may be a link.
Result replaceFile(const std::string& from, const std::string& to);

// The user's Documents folder, when the system names one.
std::optional<std::string> documentsFolder();

}  // namespace host::folder_files
