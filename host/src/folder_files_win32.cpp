#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

#include <algorithm>

#include "folder_files.h"
#include "utf16.h"

namespace host::folder_files {

namespace {

Result failed(const char* call, DWORD error = GetLastError()) {
  return {Outcome::Failed, std::string(call) + " failed (error " + std::to_string(error) + ")"};
}

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Symbolic links and junctions lead elsewhere; other reparse points (a
// OneDrive file kept only online, a deduplicated file) are the file itself.
bool leadsElsewhere(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT);
}

std::int64_t millisecondsOf(FILETIME t) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  constexpr std::uint64_t kTicksFrom1601To1970 = 116444736000000000ull;
  return ticks < kTicksFrom1601To1970 ? 0 : static_cast<std::int64_t>((ticks - kTicksFrom1601To1970) / 10000);
}

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// What is at a path itself, as its folder lists it (links not followed).
Result entryKind(const std::string& path, bool wantFolder) {
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW(win32::widen(path).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return isMissing(error) ? Result{Outcome::NotFound, {}} : failed("FindFirstFileW", error);
  }
  FindClose(find);
  if (leadsElsewhere(found.dwFileAttributes, found.dwReserved0)) return {Outcome::IsLink, {}};
  const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isFolder != wantFolder) return {Outcome::WrongType, {}};
  return {};
}

// Opens a file that is no link; the outcome says why not.
Result openFile(const std::string& path, DWORD access, DWORD disposition, HANDLE& h) {
  h = INVALID_HANDLE_VALUE;
  if (Result r = entryKind(path, false); r.outcome != Outcome::Ok) {
    if (!(r.outcome == Outcome::NotFound && disposition == OPEN_ALWAYS)) return r;
  }
  // Sync services read and move our files while we have them open.
  h = CreateFileW(win32::widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return isMissing(error) ? Result{Outcome::NotFound, {}} : failed("CreateFileW", error);
  }
  return {};
}

bool sizeOf(HANDLE h, std::uint64_t& size) {
  LARGE_INTEGER n{};
  if (!GetFileSizeEx(h, &n)) return false;
  size = static_cast<std::uint64_t>(n.QuadPart);
  return true;
}

bool cutTo(HANDLE h, std::uint64_t at) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(at);
  return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

bool writeAll(HANDLE h, std::string_view bytes, std::uint64_t at) {
  while (!bytes.empty()) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD wrote = 0;
    if (!WriteFile(h, bytes.data(), chunk, &wrote, &where) || wrote == 0) return false;
    bytes.remove_prefix(wrote);
    at += wrote;
  }
  return true;
}

}  // namespace

Result folderState(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(win32::widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return isMissing(error) ? Result{Outcome::NotFound, {}} : failed("GetFileAttributesW", error);
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Result{} : Result{Outcome::WrongType, {}};
}

Result makeFolders(const std::string& path) {
  // Each folder from the root down; the root's own steps ("C:", a share's
  // server) fail harmlessly.
  for (std::size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
    const std::string step = path.substr(0, at);
    if (!CreateDirectoryW(win32::widen(step).c_str(), nullptr)) {
      const DWORD error = GetLastError();
      if (at == std::string::npos && error != ERROR_ALREADY_EXISTS) return failed("CreateDirectoryW", error);
    }
    if (at == std::string::npos) break;
  }
  return folderState(path);
}

Result innerFolder(const std::string& path, bool create) {
  Result r = entryKind(path, true);
  if (r.outcome != Outcome::NotFound || !create) return r;
  if (!CreateDirectoryW(win32::widen(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return failed("CreateDirectoryW");
  return entryKind(path, true);
}

Result listFolder(const std::string& path, std::vector<Entry>& entries) {
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW(win32::widen(path + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {};  // nothing at all, not even "."
    return isMissing(error) ? Result{Outcome::NotFound, {}} : failed("FindFirstFileW", error);
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    Entry e;
    e.name = win32::narrow(name);
    e.isLink = leadsElsewhere(found.dwFileAttributes, found.dwReserved0);
    e.isFolder = !e.isLink && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.isFile = !e.isLink && !e.isFolder;
    e.size = e.isFile ? (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow : 0;
    e.modifiedMs = millisecondsOf(found.ftLastWriteTime);
    entries.push_back(std::move(e));
  } while (FindNextFileW(find, &found));
  const DWORD error = GetLastError();
  FindClose(find);
  return error == ERROR_NO_MORE_FILES ? Result{} : failed("FindNextFileW", error);
}

Result readFrom(const std::string& path, std::uint64_t from, std::size_t most, std::string& bytes,
                std::uint64_t& size) {
  HANDLE h;
  const Result opened = openFile(path, GENERIC_READ, OPEN_EXISTING, h);
  const Handle owned{h};
  if (opened.outcome != Outcome::Ok) return opened;
  if (!sizeOf(h, size)) return failed("GetFileSizeEx");
  if (from >= size) return {};
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, size - from)));
  std::size_t got = 0;
  while (got < bytes.size()) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(from + got);
    where.OffsetHigh = static_cast<DWORD>((from + got) >> 32);
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 20));
    if (!ReadFile(h, bytes.data() + got, chunk, &n, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return failed("ReadFile");
    }
    if (n == 0) break;  // cut short meanwhile
    got += n;
  }
  bytes.resize(got);
  return {};
}

Result appendAt(const std::string& path, std::uint64_t at, std::string_view bytes, bool restart, std::uint64_t& size) {
  HANDLE h;
  const Result opened = openFile(path, GENERIC_WRITE, at == 0 ? OPEN_ALWAYS : OPEN_EXISTING, h);
  const Handle owned{h};
  if (opened.outcome == Outcome::NotFound && at != 0) {
    size = 0;  // a missing file is written from its start
    return {Outcome::SizeDiffers, {}};
  }
  if (opened.outcome != Outcome::Ok) return opened;
  if (!sizeOf(h, size)) return failed("GetFileSizeEx");
  if (restart && at == 0 && size > 0) {
    if (!cutTo(h, 0)) return failed("SetEndOfFile");
    size = 0;
  }
  if (size != at) return {Outcome::SizeDiffers, {}};
  if (!writeAll(h, bytes, at) || !FlushFileBuffers(h)) {
    const Result why = failed("WriteFile");
    if (cutTo(h, at)) FlushFileBuffers(h);
    return why;
  }
  size = at + bytes.size();
  return {};
}

Result replaceFile(const std::string& from, const std::string& to) {
  if (Result r = entryKind(from, false); r.outcome != Outcome::Ok) return r;
  if (Result r = entryKind(to, false); r.outcome != Outcome::Ok && r.outcome != Outcome::NotFound) return r;
  if (!MoveFileExW(win32::widen(from).c_str(), win32::widen(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return failed("MoveFileExW");
  return {};
}

std::optional<std::string> documentsFolder() {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path);
  std::optional<std::string> folder;
  if (SUCCEEDED(hr) && path) folder = win32::narrow(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace host::folder_files
