#include "app/StandardOutput.h"

#include "app/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A device every write to fails (ENOSPC); reads are never made.
constexpr char kFailingDevice[] = "/dev/full";

bool StandardOutputWasClosed = false;
int FirstError = 0;

}  // namespace

void GuardStandardOutput() {
  if (::fcntl(STDOUT_FILENO, F_GETFD) >= 0 || errno != EBADF) return;
  StandardOutputWasClosed = true;
  const int Fd = ::open(kFailingDevice, O_WRONLY);
  // The lowest free number is the one just found closed.
  if (Fd >= 0 && Fd != STDOUT_FILENO) {
    ::dup2(Fd, STDOUT_FILENO);
    ::close(Fd);
  }
}

void RestoreClosedStandardOutput() {
  if (StandardOutputWasClosed) ::close(STDOUT_FILENO);
}

void NoteStandardOutputError(int Error) {
  if (FirstError == 0) FirstError = Error;
}

int FinishStandardOutput(int Code) {
  errno = 0;
  if (std::fflush(stdout) != 0) NoteStandardOutputError(errno);
  const int Error = FirstError;
  if (Error == 0 && !std::ferror(stdout)) return Code;
  if (StandardOutputWasClosed)
    std::fputs("The installer's output could not be written: stdout is closed. Start it with stdout open "
               "(a terminal, a file or a pipe).\n",
               stderr);
  else
    std::fprintf(stderr,
                 "The installer's output could not be written to stdout%s%s. Send it to a terminal, a pipe or "
                 "a file on a disk with room.\n",
                 Error != 0 ? ": " : "", Error != 0 ? std::strerror(Error) : "");
  return Code == kExitInstalled ? kExitFailed : Code;
}
