#include <windows.h>

#include "browser.h"
#include "utf16.h"

namespace host {

void openBrowser(const std::string& url) {
  // rundll32 is taken from the system folder, never from the current one.
  wchar_t system[MAX_PATH];
  const UINT len = GetSystemDirectoryW(system, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return;
  std::wstring program = std::wstring(system, len) + L"\\rundll32.exe";
  // The URL is ours ("http://127.0.0.1:port/"): it holds no blank or quote.
  std::wstring commandLine = L"rundll32 url.dll,FileProtocolHandler " + win32::widen(url);

  // No window of its own, like every process the host starts.
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

}  // namespace host
