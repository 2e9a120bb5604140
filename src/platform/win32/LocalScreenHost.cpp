// The local screen's device on Windows: VEXA_CONSOLE's device or file, else the console
// (CONOUT$), when the process has one.
#include <windows.h>

#include <algorithm>

#include "platform/LocalScreen.h"
#include "platform/win32/WinText.h"

namespace vexa::platform {

void LocalScreen::Open(const char* consoleSetting) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (consoleSetting != nullptr) {
    if (*consoleSetting == '\0') return;
    // Append access alone: each write goes to the end, as O_APPEND has it.
    handle = CreateFileW(WidePath(consoleSetting).c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<HostHandle>(handle);
  DWORD mode = 0;
  terminal_ = GetConsoleMode(handle, &mode) != 0;
  utf8_ = false;  // the console shows PC characters in code page 437
}

long LocalScreen::WriteSome(const char* bytes, size_t size) {
  DWORD n = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
  if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes, chunk, &n, nullptr)) return -1;
  return static_cast<long>(n);
}

void LocalScreen::CloseDevice() {
  if (handle_ != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNoHandle;
}

}  // namespace vexa::platform
