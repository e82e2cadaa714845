#include "app/StandardOutput.h"

#include "app/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A device every write to fails (ENOSPC); reads are never made.
constexpr char kFailingDevice[] = "/dev/full";

bool StandardOutputWasClosed = false;
int FirstError = 0;

}  // namespace

void GuardStandardOutput() {
#ifdef _WIN32
  // A program started without a standard output has no handle there that
  // a file could take: its writes fail, and the end says so.
#else
  if (::fcntl(STDOUT_FILENO, F_GETFD) >= 0 || errno != EBADF) return;
  StandardOutputWasClosed = true;
  const int Fd = ::open(kFailingDevice, O_WRONLY);
  // The lowest free number is the one just found closed.
  if (Fd >= 0 && Fd != STDOUT_FILENO) {
    ::dup2(Fd, STDOUT_FILENO);
    ::close(Fd);
  }
#endif
}

void RestoreClosedStandardOutput() {
#ifndef _WIN32
  if (StandardOutputWasClosed) ::close(STDOUT_FILENO);
#endif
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
