#include "rar_fuzz_targets.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "rar/rar_headers.h"
#include "rar/unrar.h"

// Under AddressSanitizer, a request for an absurd amount of memory fails as
// it does without it, instead of ending the process: libarchive asks for
// such amounts on some damaged input, and copes when it gets nothing.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace rarfuzz {
namespace {

// A fuzz input may describe any number of entries; a run that has tested
// this many has shown what it can.
constexpr int kMaxEntries = 256;

// The bytes as a file in memory: the library reads volumes by descriptor
// and by path, and a file in memory is quick and leaves nothing behind.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : fd_(::memfd_create("rar-fuzz", MFD_CLOEXEC)) {
    for (size_t done = 0; fd_ >= 0 && done < size;) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) {
        ::close(fd_);
        fd_ = -1;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const { return fd_; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

}  // namespace

int headerWalk(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  if (file.fd() < 0) return 0;
  unrar::VolumeInfo volume;
  unrar::parseVolume(file.fd(), volume);
  std::vector<unrar::EntryInfo> entries;
  unrar::mergePieces({&volume, nullptr, &volume}, entries);
  return 0;
}

int extraction(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  if (file.fd() < 0) return 0;
  const std::string path = file.path();
  RAROpenArchiveData open{};
  open.ArcName = path.c_str();
  open.OpenMode = RAR_OM_EXTRACT;
  char comment[1024];
  open.CmtBuf = comment;
  open.CmtBufSize = sizeof comment;
  void* handle = RAROpenArchive(&open);
  if (handle == nullptr) return 0;
  RARHeaderData header{};
  for (int n = 0; n < kMaxEntries && RARReadHeader(handle, &header) == RAR_SUCCESS; ++n) {
    if (RARProcessFile(handle, RAR_TEST, nullptr, nullptr) != RAR_SUCCESS) break;
  }
  RARCloseArchive(handle);
  return 0;
}

}  // namespace rarfuzz
