#include <windows.h>

#include "browser.h"

namespace host {

namespace {
std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}
}  // namespace

void openBrowser(const std::string& url) {
  // rundll32 is taken from the system folder, never from the current one.
  wchar_t system[MAX_PATH];
  const UINT len = GetSystemDirectoryW(system, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return;
  std::wstring program = std::wstring(system, len) + L"\\rundll32.exe";
  // The URL is ours ("http://127.0.0.1:port/"): it holds no blank or quote.
  std::wstring commandLine = L"rundll32 url.dll,FileProtocolHandler " + widen(url);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

}  // namespace host
