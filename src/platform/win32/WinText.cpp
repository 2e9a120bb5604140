/*
 * Converts text between byte strings in the ANSI code page and wide strings, and prepares paths
 * and error text for Windows calls. Wide and Narrow each measure the result with one call and fill
 * it with a second. WidePath builds on Wide and tidies the separators before it judges the length.
 */
#include "platform/win32/WinText.h"

namespace vexa::platform {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The size is passed explicitly, so no closing NUL is counted; a failed measurement gives 0 and
  // so an empty string.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, narrow.data(), length, "?", nullptr);
  }
  return narrow;
}

std::wstring WidePath(const std::string& hostPath) {
  std::wstring wide = Wide(hostPath);
  // Separators become backslashes, and a run of them one (a drive mapped to "D:\BBS\" and then
  // "/GT.LOG"), as the long form takes them literally; a leading pair (a network share) stays.
  std::wstring path;
  for (size_t i = 0; i < wide.size(); ++i) {
    const wchar_t c = wide[i] == L'/' ? L'\\' : wide[i];
    // The first two characters are exempt: "//srv//x" becomes "\\srv\x".
    if (c == L'\\' && i > 1 && !path.empty() && path.back() == L'\\') continue;
    path += c;
  }
  wide = std::move(path);
  const bool absolute = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
  // With MAX_PATH at 260 the prefix starts at 248 characters, where creating a directory already
  // fails without it.
  if (absolute && wide.size() >= MAX_PATH - 12) wide.insert(0, L"\\\\?\\");
  return wide;
}

std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system makes the buffer, so the argument is the pointer's own address
  // and LocalFree must release it.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "Windows error " + std::to_string(error);
  return message;
}

}  // namespace vexa::platform
