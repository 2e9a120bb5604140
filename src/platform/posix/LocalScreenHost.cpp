// The local screen's device on POSIX: VEXA_CONSOLE's device or file, else /dev/tty.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Cp437.h"
#include "platform/LocalScreen.h"

namespace vexa::platform {

// Opens the device that WriteSome writes to and CloseDevice closes, all through handle_. An empty
// setting or a failed open returns before any field is set; UTF-8 needs both a terminal and a
// UTF-8 locale.
void LocalScreen::Open(const char* consoleSetting) {
  int fd = -1;
  if (consoleSetting != nullptr) {
    if (*consoleSetting == '\0') return;
    fd = open(consoleSetting, O_RDWR | O_NOCTTY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    // A device that refuses reading can still be opened for output alone.
    if (fd < 0) fd = open(consoleSetting, O_WRONLY | O_NOCTTY | O_APPEND | O_CLOEXEC);
  } else {
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) return;
  handle_ = fd;
  terminal_ = isatty(fd) != 0;
  utf8_ = terminal_ && LocaleIsUtf8();
}

long LocalScreen::WriteSome(const char* bytes, size_t size) {
  for (;;) {
    const ssize_t n = write(static_cast<int>(handle_), bytes, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

void LocalScreen::CloseDevice() {
  if (handle_ != kNoHandle) close(static_cast<int>(handle_));
  // Resetting the handle keeps a second call from closing a reused descriptor.
  handle_ = kNoHandle;
}

}  // namespace vexa::platform
