#include "platform_win32.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>

#include "child_process.h"
#include "command_line.h"
#include "embedded_files.h"
#include "program_lookup.h"
#include "utf16.h"
#include "windows_path.h"

namespace installer {

namespace {

using win32::narrow;
using win32::widen;

class Win32ProgramFiles : public ProgramFiles {
 public:
  bool isFile(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool sameFile(const std::string& a, const std::string& b) override {
    BY_HANDLE_FILE_INFORMATION infoA, infoB;
    if (!identify(a, infoA) || !identify(b, infoB)) return false;
    return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
  }

 private:
  static bool identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return ok;
  }
};

static_assert(kNoWindowFlag == CREATE_NO_WINDOW, "the portable flag is the system's");

class Win32ChildProcesses : public ChildProcesses {
 public:
  Child create(const std::string& application, const std::string& commandLineText, std::uint32_t flags,
               const std::string& workingFolder) override {
    // Inheritable only for the child's sake; closed again right after.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE) return 0;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = widen(commandLineText);  // CreateProcessW may write into it
    const std::wstring folder = widen(workingFolder);
    const BOOL started = CreateProcessW(widen(application).c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    CloseHandle(nul);
    if (!started) return 0;
    CloseHandle(process.hThread);
    return reinterpret_cast<Child>(process.hProcess);
  }

  bool waitFor(Child child, std::chrono::milliseconds limit) override {
    return WaitForSingleObject(handle(child), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  }

  void terminate(Child child) override { TerminateProcess(handle(child), 1); }

  void release(Child child) override { CloseHandle(handle(child)); }

 private:
  static HANDLE handle(Child child) { return reinterpret_cast<HANDLE>(child); }
};

bool sameName(const wchar_t* a, const std::wstring& b) {
  return CompareStringOrdinal(a, -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Processes of other sessions (another user signed in on the same PC) are
// not this installer's to wait for; the write check still sees a file they
// hold.
bool inThisSession(DWORD processId) {
  DWORD mine = 0, theirs = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &mine)) return true;
  if (!ProcessIdToSessionId(processId, &theirs)) return false;
  return mine == theirs;
}

}  // namespace

std::string Win32Platform::environment(const std::string& name) {
  const std::wstring wideName = widen(name);
  std::wstring value;
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  while (size > value.size()) {
    value.resize(size);
    size = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
  }
  value.resize(size);  // 0 when unset
  return narrow(value);
}

bool Win32Platform::createFolders(const std::string& path) {
  // Each level in turn; a level that exists already fails harmlessly.
  for (const std::string& folder : folderChain(path)) CreateDirectoryW(widen(folder).c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string_view> Win32Platform::readPayload(const std::string& name) { return embedded::find(name); }

std::string Win32Platform::knownFolder(KnownFolder folder) {
  const KNOWNFOLDERID& id = folder == KnownFolder::Desktop ? FOLDERID_Desktop : FOLDERID_Programs;
  PWSTR path = nullptr;
  // The path even where the folder is missing: the Start-menu one is made.
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  const std::string found = SUCCEEDED(result) && path ? narrow(path) : std::string();
  CoTaskMemFree(path);
  return found;
}

bool Win32Platform::imageRunning(const std::string& imageName) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const std::wstring wanted = widen(imageName);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool running = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
    running = sameName(entry.szExeFile, wanted) && inThisSession(entry.th32ProcessID);
  CloseHandle(snapshot);
  return running;
}

bool Win32Platform::canOpenForWriting(const std::string& path) {
  // Write and delete, as the replacing rename needs; a mapped image refuses.
  const HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  CloseHandle(file);
  return true;
}

bool Win32Platform::writeFile(const std::string& path, std::string_view bytes) {
  // Written beside it and renamed over it: a full disk or a lost lock
  // midway leaves the old file whole, so it can still be started.
  const std::wstring target = widen(path);
  const std::wstring fresh = target + L".new";
  const HANDLE file =
      CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data(), chunk, &written, nullptr) && written > 0;
    bytes.remove_prefix(written);
  }
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(fresh.c_str());
  return ok;
}

bool Win32Platform::runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds limit) {
  Win32ProgramFiles files;
  const auto found = findProgram(program, environment("PATH"), environment("PATHEXT"), files);
  if (!found) return false;

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Win32ChildProcesses children;
  return runHidden(children, *found, commandLine(argv), limit);
}

bool Win32Platform::start(const std::string& executable, const std::string& workingFolder) {
  Win32ChildProcesses children;
  return startHidden(children, executable, commandLine({executable}), workingFolder);
}

void Win32Platform::pause(std::chrono::milliseconds duration) { Sleep(static_cast<DWORD>(duration.count())); }

}  // namespace installer
