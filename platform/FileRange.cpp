/*
 * Reads, checksums and copies byte ranges of an open file in bounded pieces. Each read names its
 * own offset, so ranges that share one handle need no seek between them. PreadAll and WriteFully
 * carry on after a partial transfer; CopyRangeTo passes their errno back, while the reading
 * functions turn it into an exception. A finished copy leaves its CRC on the shared handle, under
 * a lock, for RangeCrcs to hand out.
 */
#include "platform/FileRange.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/crc32.h"

namespace {

// Large enough to keep system calls rare, small enough to stay in cache.
constexpr int64_t kCopyChunk = 1 << 20;

}  // namespace

std::shared_ptr<TFileHandle> TFileHandle::Open(const std::string& FileName, const std::string& DisplayName) {
  const std::string& Name = DisplayName.empty() ? FileName : DisplayName;
  int Error = 0;
  const TNativeFile Fd = OpenNativeFile(FileName, TNativeOpen::Read, Error);
  if (Fd == kNoNativeFile) throw EFOpenError("Cannot open file \"" + Name + "\". " + std::strerror(Error) + ".");
  // The constructor is private, which std::make_shared could not reach, hence the plain new.
  return std::shared_ptr<TFileHandle>(new TFileHandle(Fd, Name));
}

TFileHandle::~TFileHandle() { CloseNativeFile(FFd); }

void TFileHandle::NoteRangeCrc(const TRangeCrc& Known) {
  const std::lock_guard<std::mutex> Lock(FRangeCrcsLock);
  FRangeCrcs.push_back(Known);
}

std::vector<TFileHandle::TRangeCrc> TFileHandle::RangeCrcs() const {
  // The list is copied under the lock, so a caller can walk it while another copy adds to the
  // original.
  const std::lock_guard<std::mutex> Lock(FRangeCrcsLock);
  return FRangeCrcs;
}

int64_t TFileHandle::Size() const {
  int Error = 0;
  const int64_t Length = NativeFileSize(FFd, Error);
  if (Length < 0) throw EReadError("Cannot read \"" + FFileName + "\". " + std::strerror(Error) + ".");
  return Length;
}

TFileRange TFileRange::Sub(int64_t Start, int64_t Count) const {
  // Comparing with Length - Start avoids the overflow that Start + Count could run into. With
  // Length 100, Start 90 and Count 20 throw because 20 > 10; Start 100 with Count 0 passes as an
  // empty range.
  if (Start < 0 || Count < 0 || Start > Length || Count > Length - Start) throw EReadError("Stream read error");
  return {File, Offset + Start, Count};
}

namespace {

// Reads exactly Count bytes at Offset: 0, or the errno (EIO for a file that
// ends early).
int PreadAll(TNativeFile Fd, int64_t Offset, void* Buffer, int64_t Count) {
  auto* Out = static_cast<char*>(Buffer);
  while (Count > 0) {
    int Error = 0;
    const int64_t N = ReadNativeFileAt(Fd, Offset, Out, static_cast<size_t>(Count), Error);
    if (N < 0) return Error;
    // Zero bytes means the file ended; without this test the loop would never finish.
    if (N == 0) return EIO;
    Out += N;
    Offset += N;
    Count -= N;
  }
  return 0;
}

}  // namespace

void ReadAt(const TFileHandle& File, int64_t Offset, void* Buffer, int64_t Count) {
  if (const int Error = PreadAll(File.Fd(), Offset, Buffer, Count))
    throw EReadError("Cannot read \"" + File.FileName() + "\". " + std::strerror(Error) + ".");
}

uint32_t Crc32At(TNativeFile Fd, int64_t Offset, int64_t Length) {
  // A short range gets a buffer of just its length; 2.5 MiB is read as 1, 1 and 0.5 MiB. An empty
  // range skips the loop and yields 0.
  std::vector<char> Buffer(static_cast<size_t>(std::min(Length, kCopyChunk)));
  uint32_t Crc = 0;
  for (int64_t Done = 0; Done < Length;) {
    const int64_t N = std::min(Length - Done, kCopyChunk);
    if (const int Error = PreadAll(Fd, Offset + Done, Buffer.data(), N))
      throw EReadError(std::string("Read error: ") + std::strerror(Error) + ".");
    Crc = checksum::crc32Update(Crc, reinterpret_cast<const unsigned char*>(Buffer.data()), static_cast<size_t>(N));
    Done += N;
  }
  return Crc;
}

int WriteFully(TNativeFile Fd, const char* Data, int64_t Count) {
  while (Count > 0) {
    int Error = 0;
    const int64_t N = WriteNativeFile(Fd, Data, static_cast<size_t>(Count), Error);
    if (N < 0) return Error;
    if (N == 0) return EIO;
    Data += N;
    Count -= N;
  }
  return 0;
}

namespace {

// One pass that reads, checks and writes each piece while it is in cache
// measured faster than a kernel copy with a second read for the CRC.
constexpr int64_t kCopyCrcChunk = 256 << 10;

TCopyStopCheck CopyStopCheck = nullptr;

}  // namespace

void SetCopyStopCheck(TCopyStopCheck Check) { CopyStopCheck = Check; }

int CopyRangeTo(const TFileRange& Range, TNativeFile Fd) {
  std::vector<char> Buffer(static_cast<size_t>(std::min(Range.Length, kCopyCrcChunk)));
  uint32_t Crc = 0;
  for (int64_t Done = 0; Done < Range.Length;) {
    // Asked before the first piece too. On a stop or an error, the pieces already written stay in
    // Fd.
    if (CopyStopCheck && CopyStopCheck() != 0) return ECANCELED;
    const int64_t N = std::min(Range.Length - Done, kCopyCrcChunk);
    if (const int Error = PreadAll(Range.File->Fd(), Range.Offset + Done, Buffer.data(), N)) return Error;
    Crc = checksum::crc32Update(Crc, reinterpret_cast<const unsigned char*>(Buffer.data()), static_cast<size_t>(N));
    if (const int Error = WriteFully(Fd, Buffer.data(), N)) return Error;
    Done += N;
  }
  // Reached only once every piece is written, so a partial copy never notes a CRC.
  Range.File->NoteRangeCrc({Range.Offset, Range.Length, Crc});
  return 0;
}
