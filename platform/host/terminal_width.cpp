// The terminal's width; see terminal_width.h.
#include "platform/host/terminal_width.h"

#include <sys/ioctl.h>

namespace qvx::host {

size_t terminalColumns(FILE* stream) {
  const int fd = stream != nullptr ? fileno(stream) : -1;
  struct winsize ws {};
  if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

}  // namespace qvx::host
