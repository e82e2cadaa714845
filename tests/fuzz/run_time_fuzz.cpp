// libFuzzer target for the run-time the loader unpacks: the input is the
// whole program file (an ELF image, then the run-time), found and unpacked
// as the loader does, into a scratch folder of this process that is emptied
// after every input.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_scratch.h"
#include "loader/RunTimePart.h"
#include "loader/RunTimeUnpack.h"

namespace {

// Larger run-times only make each input slow, not the search better: a
// damaged header may promise up to 64 GiB, and every piece of size 0 is one
// more file created.
constexpr uint64_t kLargestUnpacked = uint64_t{1} << 20;
constexpr uint64_t kMostPieces = 64;


bool smallEnough(int fd, const TRunTimePart& part) {
  if (part.UnpackedSize > kLargestUnpacked) return false;
  try {
    uint64_t pieces = 0;
    for (const TRunTimeFrame& frame : ReadRunTimeTable(fd, part).Frames) pieces += frame.Pieces;
    return pieces <= kMostPieces;
  } catch (const ERunTimeError&) {
    return true;  // the unpacking refuses it the same way
  }
}

void unpack(int fd, int64_t size) {
  std::optional<TRunTimePart> part;
  try {
    part = FindRunTimePart(fd, size);
  } catch (const ERunTimeError&) {
    return;
  }
  if (!part || !smallEnough(fd, *part)) return;
  const std::string& folder = fuzz::scratchFolder("run-time-fuzz");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) std::abort();
  try {
    UnpackRunTime(fd, *part, dir, 1);
  } catch (const ERunTimeError&) {
  }
  ::close(dir);
  fuzz::emptyFolder(folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("installer", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) == static_cast<ssize_t>(size)) unpack(fd, static_cast<int64_t>(size));
  close(fd);
  return 0;
}
