#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "folder_files.h"

namespace host::folder_files {

namespace {

Result failed(const char* call) { return {Outcome::Failed, std::string(call) + ": " + strerror(errno)}; }

std::int64_t millisecondsOf(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Opens a file without following a link; the outcome says why not.
Result openFile(const std::string& path, int flags, int& fd) {
  // O_NONBLOCK: a FIFO put in the folder's place must not hold the thread.
  fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    if (errno == ELOOP) return {Outcome::IsLink, {}};
    if (errno == ENOENT) return {Outcome::NotFound, {}};
    // ENXIO: a FIFO with no reader, opened for writing.
    if (errno == EISDIR || errno == ENXIO) return {Outcome::WrongType, {}};
    return failed("open");
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) return failed("fstat");
  if (!S_ISREG(st.st_mode)) return {Outcome::WrongType, {}};
  return {};
}

// The entry at a path itself, a link not followed.
Result entryKind(const std::string& path, bool wantFolder) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Result{Outcome::NotFound, {}} : failed("lstat");
  if (S_ISLNK(st.st_mode)) return {Outcome::IsLink, {}};
  if (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return {Outcome::WrongType, {}};
  return {};
}

bool writeAll(int fd, std::string_view bytes, std::uint64_t at) {
  while (!bytes.empty()) {
    const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

// A rename is on the disk once its folder is.
void flushFolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const Descriptor dir{open(path.substr(0, std::max<std::size_t>(slash, 1)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) fsync(dir.fd);
}

}  // namespace

Result folderState(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Result{Outcome::NotFound, {}} : failed("stat");
  return S_ISDIR(st.st_mode) ? Result{} : Result{Outcome::WrongType, {}};
}

Result makeFolders(const std::string& path) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string step = path.substr(0, at);
    if (mkdir(step.c_str(), 0777) != 0 && errno != EEXIST) return failed("mkdir");
    if (at == std::string::npos) break;
  }
  return folderState(path);
}

Result innerFolder(const std::string& path, bool create) {
  Result r = entryKind(path, true);
  if (r.outcome != Outcome::NotFound || !create) return r;
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return failed("mkdir");
  return entryKind(path, true);
}

Result listFolder(const std::string& path, std::vector<Entry>& entries) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return errno == ENOENT ? Result{Outcome::NotFound, {}} : failed("opendir");
  errno = 0;
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    Entry e;
    e.name = name;
    e.isLink = S_ISLNK(st.st_mode);
    e.isFile = S_ISREG(st.st_mode);
    e.isFolder = S_ISDIR(st.st_mode);
    e.size = e.isFile ? static_cast<std::uint64_t>(st.st_size) : 0;
    e.modifiedMs = millisecondsOf(st);
    entries.push_back(std::move(e));
    errno = 0;
  }
  const int readError = errno;
  closedir(dir);
  errno = readError;
  return readError ? failed("readdir") : Result{};
}

Result readFrom(const std::string& path, std::uint64_t from, std::size_t most, std::string& bytes,
                std::uint64_t& size) {
  int fd = -1;
  const Result opened = openFile(path, O_RDONLY, fd);
  const Descriptor owned{fd};
  if (opened.outcome != Outcome::Ok) return opened;
  struct stat st {};
  if (fstat(fd, &st) != 0) return failed("fstat");
  size = static_cast<std::uint64_t>(st.st_size);
  if (from >= size) return {};
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, size - from)));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("pread");
    if (n == 0) break;  // cut short meanwhile
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return {};
}

Result appendAt(const std::string& path, std::uint64_t at, std::string_view bytes, bool restart, std::uint64_t& size) {
  int fd = -1;
  const Result opened = openFile(path, O_WRONLY | (at == 0 ? O_CREAT : 0), fd);
  const Descriptor owned{fd};
  if (opened.outcome == Outcome::NotFound && at != 0) {
    size = 0;  // a missing file is written from its start
    return {Outcome::SizeDiffers, {}};
  }
  if (opened.outcome != Outcome::Ok) return opened;
  struct stat st {};
  if (fstat(fd, &st) != 0) return failed("fstat");
  size = static_cast<std::uint64_t>(st.st_size);
  if (restart && at == 0 && size > 0) {
    if (ftruncate(fd, 0) != 0) return failed("ftruncate");
    size = 0;
  }
  if (size != at) return {Outcome::SizeDiffers, {}};
  if (!writeAll(fd, bytes, at) || fsync(fd) != 0) {
    Result why = failed("write");
    if (ftruncate(fd, static_cast<off_t>(at)) == 0) fsync(fd);
    return why;
  }
  size = at + bytes.size();
  return {};
}

Result replaceFile(const std::string& from, const std::string& to) {
  if (Result r = entryKind(from, false); r.outcome != Outcome::Ok) return r;
  if (Result r = entryKind(to, false); r.outcome != Outcome::Ok && r.outcome != Outcome::NotFound) return r;
  if (rename(from.c_str(), to.c_str()) != 0) return failed("rename");
  flushFolderOf(to);
  return {};
}

std::optional<std::string> documentsFolder() {
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    if (!pw || !pw->pw_dir || !*pw->pw_dir) return std::nullopt;
    home = pw->pw_dir;
  }
  std::string path = home;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path + "/Documents";
}

}  // namespace host::folder_files
