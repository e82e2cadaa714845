/*
 * Names the running program through the /proc/self/exe link, opened as it is for reading and
 * resolved for messages.
 */
#include "platform/RunningProgram.h"

#include <climits>
#include <unistd.h>

std::string RunningProgramFile() { return "/proc/self/exe"; }

std::string RunningProgramName() {
  char Buffer[PATH_MAX];
  const ssize_t N = ::readlink(RunningProgramFile().c_str(), Buffer, sizeof Buffer - 1);
  if (N <= 0) return {};
  return std::string(Buffer, static_cast<size_t>(N));
}
