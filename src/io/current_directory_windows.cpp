/*
 * Enters and names the current directory through the Win32 ANSI calls; a refused change comes back
 * as the system's own message text, a name that cannot be read as an empty string.
 */
#include <windows.h>

#include <vector>

#include "io/current_directory.h"

namespace farwatcher::io {

namespace {

// The system's text of an error code, without the line end it ends in.
std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast and the LocalFree.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message =
      length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

std::optional<std::string> ChangeCurrentDirectory(const std::string& directory) {
  if (SetCurrentDirectoryA(directory.c_str())) return std::nullopt;
  return SystemMessage(GetLastError());
}

std::string CurrentDirectoryName() {
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return {};
  std::vector<char> name(needed);
  const DWORD length = GetCurrentDirectoryA(needed, name.data());
  // `needed` counts the terminating null, `length` does not: C:\game gives 8, then 7. A length of
  // 8 or more means the directory changed to a longer one between the calls.
  if (length == 0 || length >= needed) return {};
  return std::string(name.data(), length);
}

}  // namespace farwatcher::io
