// Windows path text, worked on as UTF-8 without touching the file system.
#pragma once

#include <string>
#include <vector>

namespace installer {

// Joins the non-empty elements with backslashes and cleans the result. All
// elements empty gives "". A bare drive ("C:") joins without a separator,
// as Windows reads "C:x" relative to that drive's current folder.
std::string joinPath(const std::vector<std::string>& elements);

// Backslash separators ("/" counts as one too), no duplicate separators,
// no "." elements, ".." resolved where it can be. Keeps a drive ("C:") or a
// share ("\\server\share") prefix. An empty remainder gives ".".
std::string cleanPath(const std::string& path);

// The folders that make up a path, outermost first, to create them one by
// one: "C:\a\b" gives "C:\a", "C:\a\b". The drive or share itself is left out.
std::vector<std::string> folderChain(const std::string& path);

// True for "C:\..." and "\\server\share...": paths that do not depend on the
// current folder or drive.
bool isAbsolutePath(const std::string& path);

}  // namespace installer
