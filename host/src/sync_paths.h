// The sync folder's path and the paths of files in it, as text: which
// folder paths are taken, and how a sync name is joined to the folder.
// Both platforms' rules live here so that each is tested on every build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::sync {

enum class PathStyle { Posix, Windows };

#ifdef _WIN32
constexpr PathStyle kNativeStyle = PathStyle::Windows;
#else
constexpr PathStyle kNativeStyle = PathStyle::Posix;
#endif

// The longest folder path taken, in bytes of UTF-8.
constexpr std::size_t kMaxFolderPathBytes = 1024;

// The folder path the page sent, made plain (trailing separators dropped,
// on Windows '/' written '\'), or nothing when it is not a usable folder
// path: empty, over the bound, not UTF-8, holding a control character,
// not absolute (POSIX "/..."; Windows "C:\..." or a share "\\server\share"),
// a Windows device path ("\\?\", "\\.\"), or holding a "." or ".." step.
std::optional<std::string> plainFolderPath(std::string_view path, PathStyle style);

// The full path of a sync name (already checked by classifyName) in the
// folder, with the style's separator.
std::string pathInFolder(std::string_view folder, std::string_view name, PathStyle style);

// The default folder, «Tovrelin» in the user's Documents.
std::string defaultFolderIn(std::string_view documents, PathStyle style);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view text);

}  // namespace host::sync
