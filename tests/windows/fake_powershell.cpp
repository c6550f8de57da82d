// Stands in for powershell.exe under Wine, which has none. Appends one JSON
// line to the file named by TOVRELIN_FAKE_POWERSHELL_LOG: the raw command
// line, the arguments as Windows splits them, the current folder and what
// its standard input, output and error are connected to. With
// TOVRELIN_FAKE_POWERSHELL_HANG set it then never ends, as a PowerShell held
// up by a policy or a broken profile would not.
#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string jsonString(const std::wstring& w) {
  std::string out = "\"";
  for (unsigned char c : utf8(w)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The kernel's name of what a standard handle is connected to, such as
// \Device\Null; "console" or "pipe" when it has no name of its own.
std::wstring connection(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (!handle || handle == INVALID_HANDLE_VALUE) return L"none";
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return L"console";
  if (GetFileType(handle) == FILE_TYPE_PIPE) return L"pipe";
  alignas(8) unsigned char buffer[4096];
  ULONG length = 0;
  if (NtQueryObject(handle, ObjectNameInformation, buffer, sizeof buffer, &length) != 0) return L"unnamed";
  const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer);
  return std::wstring(name->Name.Buffer, name->Name.Length / sizeof(wchar_t));
}

}  // namespace

int main() {
  wchar_t logPath[32768];
  const DWORD n = GetEnvironmentVariableW(L"TOVRELIN_FAKE_POWERSHELL_LOG", logPath, 32768);
  if (n == 0 || n >= 32768) return 1;

  const wchar_t* raw = GetCommandLineW();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(raw, &argc);
  std::string args;
  for (int i = 1; i < argc; ++i) args += (i > 1 ? "," : "") + jsonString(argv[i]);
  LocalFree(argv);

  wchar_t cwd[32768];
  const DWORD cwdLength = GetCurrentDirectoryW(32768, cwd);

  const std::string line = "{\"commandLine\":" + jsonString(raw) + ",\"args\":[" + args +
                           "],\"cwd\":" + jsonString(std::wstring(cwd, cwdLength)) +
                           ",\"std\":[" + jsonString(connection(STD_INPUT_HANDLE)) + "," +
                           jsonString(connection(STD_OUTPUT_HANDLE)) + "," + jsonString(connection(STD_ERROR_HANDLE)) + "]}\n";
  const HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
  if (GetEnvironmentVariableW(L"TOVRELIN_FAKE_POWERSHELL_HANG", nullptr, 0) > 0) Sleep(INFINITE);
  return 0;
}
