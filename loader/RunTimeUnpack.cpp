#include "loader/RunTimeUnpack.h"

#include "common/crc32.h"
#include "common/little_endian.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zstd.h>

namespace {

constexpr size_t kChunk = 1 << 17;
constexpr unsigned kFolderMode = 0700;
constexpr unsigned kProgramMode = 0700;
constexpr unsigned kDataMode = 0600;

[[noreturn]] void Damaged(const std::string& What) { throw ERunTimeError("its run-time " + What); }

// The decompressed stream, read as a file is: Read fills exactly what is
// asked or says the stream is damaged.
class TStreamReader {
public:
  TStreamReader(int Fd, const TRunTimePart& Part)
      : FFd(Fd), FAt(Part.Offset), FLeft(Part.CompressedSize), FIn(kChunk), FOut(kChunk),
        FStream(ZSTD_createDStream(), ZSTD_freeDStream) {
    if (!FStream) throw ERunTimeError("could not start decompressing (out of memory)");
  }

  void Read(void* Buffer, size_t Size) {
    auto* P = static_cast<unsigned char*>(Buffer);
    while (Size > 0) {
      if (FOutPos == FOutEnd) Refill();
      const size_t N = std::min(Size, FOutEnd - FOutPos);
      std::copy_n(FOut.data() + FOutPos, N, P);
      FOutPos += N;
      P += N;
      Size -= N;
    }
  }

  // Whether every compressed byte was used, the stream ended right after
  // the last entry, and its CRC matches.
  void Finish(uint32_t ExpectedCrc) {
    if (FOutPos != FOutEnd) Damaged("is damaged: it holds more than it says");
    while (FLeft != 0 || FInPos != FInEnd || FLastResult != 0)
      if (Step() != 0) Damaged("is damaged: it holds more than it says");
    if (FCrc != ExpectedCrc) Damaged("fails its checksum");
  }

private:
  void Refill() {
    FOutPos = 0;
    FOutEnd = 0;
    while (FOutEnd == 0) FOutEnd = Step();
  }

  // One round of the decompressor, reading more input when it needs some;
  // returns how many bytes it put out.
  size_t Step() {
    if (FInPos == FInEnd && FLeft != 0) {
      const size_t Want = static_cast<size_t>(std::min<uint64_t>(FLeft, FIn.size()));
      ssize_t N;
      do N = ::pread(FFd, FIn.data(), Want, FAt);
      while (N < 0 && errno == EINTR);
      if (N <= 0) Damaged("cannot be read");
      FCrc = checksum::crc32Update(FCrc, FIn.data(), static_cast<size_t>(N));
      FAt += N;
      FLeft -= static_cast<uint64_t>(N);
      FInPos = 0;
      FInEnd = static_cast<size_t>(N);
    }
    // Without input the decompressor can only hand out what it holds.
    const bool NoInput = FInPos == FInEnd;
    if (NoInput && FLastResult == 0) Damaged("is cut short");
    ZSTD_inBuffer In{FIn.data(), FInEnd, FInPos};
    ZSTD_outBuffer Out{FOut.data(), FOut.size(), 0};
    FLastResult = ZSTD_decompressStream(FStream.get(), &Out, &In);
    if (ZSTD_isError(FLastResult)) Damaged("is damaged");
    FInPos = In.pos;
    if (NoInput && Out.pos == 0) Damaged("is cut short");
    return Out.pos;
  }

  int FFd;
  int64_t FAt;
  uint64_t FLeft;
  std::vector<unsigned char> FIn, FOut;
  size_t FInPos = 0, FInEnd = 0, FOutPos = 0, FOutEnd = 0;
  size_t FLastResult = 1;
  uint32_t FCrc = 0;
  std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> FStream;
};

class TOwnedFd {
public:
  explicit TOwnedFd(int Fd) : FFd(Fd) {}
  ~TOwnedFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TOwnedFd(const TOwnedFd&) = delete;
  TOwnedFd& operator=(const TOwnedFd&) = delete;
  int Get() const { return FFd; }
  // Closes now, so that a failure of the last write-back is seen.
  int Close() {
    const int R = ::close(FFd);
    FFd = -1;
    return R;
  }

private:
  int FFd;
};

// Creates the folders of Name below Dir; returns the handle of its last
// folder (or a duplicate of Dir).
int OpenParentFolder(int Dir, const std::string& Name) {
  int Current = ::dup(Dir);
  size_t Begin = 0;
  for (size_t Slash = Name.find('/'); Slash != std::string::npos; Slash = Name.find('/', Begin)) {
    const std::string Part = Name.substr(Begin, Slash - Begin);
    if (::mkdirat(Current, Part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      const int Error = errno;
      ::close(Current);
      throw ERunTimeWriteError(Name, Error);
    }
    const int Next = ::openat(Current, Part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int Error = errno;
    ::close(Current);
    if (Next < 0) throw ERunTimeWriteError(Name, Error);
    Current = Next;
    Begin = Slash + 1;
  }
  return Current;
}

void WriteEntry(TStreamReader& Stream, int Dir, const std::string& Name, uint32_t Mode, uint64_t Size) {
  const TOwnedFd Parent(OpenParentFolder(Dir, Name));
  const std::string Leaf = Name.substr(Name.rfind('/') + 1);
  TOwnedFd Out(::openat(Parent.Get(), Leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        (Mode & S_IXUSR) ? kProgramMode : kDataMode));
  if (Out.Get() < 0) throw ERunTimeWriteError(Name, errno);
  std::vector<unsigned char> Buffer(kChunk);
  while (Size > 0) {
    const size_t N = static_cast<size_t>(std::min<uint64_t>(Size, Buffer.size()));
    Stream.Read(Buffer.data(), N);
    for (size_t Done = 0; Done < N;) {
      const ssize_t W = ::write(Out.Get(), Buffer.data() + Done, N - Done);
      if (W < 0 && errno == EINTR) continue;
      if (W < 0) throw ERunTimeWriteError(Name, errno);
      Done += static_cast<size_t>(W);
    }
    Size -= N;
  }
  if (Out.Close() != 0) throw ERunTimeWriteError(Name, errno);
}

}  // namespace

void UnpackRunTime(int Fd, const TRunTimePart& Part, int Dir) {
  TStreamReader Stream(Fd, Part);
  uint64_t Unpacked = 0;
  for (uint32_t I = 0; I < Part.Entries; ++I) {
    unsigned char Length[2];
    Stream.Read(Length, sizeof Length);
    std::string Name(le::get16(Length), '\0');
    Stream.Read(Name.data(), Name.size());
    if (!IsSafeEntryName(Name)) Damaged("is damaged: it names a file outside its folder");
    unsigned char Fields[12];
    Stream.Read(Fields, sizeof Fields);
    const uint32_t Mode = le::get32(Fields);
    const uint64_t Size = le::get64(Fields + 4);
    if (Size > Part.UnpackedSize - Unpacked) Damaged("is damaged: it is larger than it says");
    Unpacked += Size;
    WriteEntry(Stream, Dir, Name, Mode, Size);
  }
  Stream.Finish(Part.Crc);
}
