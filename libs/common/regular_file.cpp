#include "common/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace files {

int openRegularFile(const char* path, struct stat* info) {
  // O_NONBLOCK makes open() return at once for a FIFO without a writer; the
  // regular file that passes is then read in the ordinary, blocking way.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st{};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  if (info != nullptr) *info = st;
  return fd;
}

}  // namespace files
