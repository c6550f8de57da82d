#include "platform_win32.h"

#include <windows.h>

#include <algorithm>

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

// Starts a child the default way: standard handles on the null device, the
// installer's environment and current folder, no creation flags. Gives the
// process handle, or nullptr when it could not be started.
HANDLE spawn(const std::string& application, const std::string& commandLineText) {
  // Inheritable only for the child's sake; closed again right after.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
  if (nul == INVALID_HANDLE_VALUE) return nullptr;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = widen(commandLineText);  // CreateProcessW may write into it
  const BOOL started = CreateProcessW(widen(application).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(nul);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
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

bool Win32Platform::writeFile(const std::string& path, std::string_view bytes) {
  const HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data(), chunk, &written, nullptr) && written > 0;
    bytes.remove_prefix(written);
  }
  return CloseHandle(file) && ok;
}

bool Win32Platform::runAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  Win32ProgramFiles files;
  const auto found = findProgram(program, environment("PATH"), environment("PATHEXT"), files);
  if (!found) return false;

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const HANDLE process = spawn(*found, commandLine(argv));
  if (!process) return false;
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  return true;
}

bool Win32Platform::start(const std::string& executable) {
  const HANDLE process = spawn(executable, commandLine({executable}));
  if (!process) return false;
  CloseHandle(process);
  return true;
}

}  // namespace installer
