#include "loader/RunTimeUnpack.h"

#include "common/crc32.h"
#include "common/little_endian.h"
#include "common/owned_fd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zstd.h>

namespace {

constexpr size_t kInChunk = 1 << 17;
// Writes of this size keep the system calls few; one such buffer per
// thread (1 MiB was no faster, and held 6 MiB more at eight threads).
constexpr size_t kOutChunk = 1 << 18;
constexpr unsigned kFolderMode = 0700;
constexpr unsigned kProgramMode = 0700;
constexpr unsigned kDataMode = 0600;

[[noreturn]] void Damaged(const std::string& What) { throw ERunTimeError("its run-time " + What); }

// Thrown in a thread that ends because another one failed or the caller
// asked to stop; never leaves UnpackRunTime.
struct TAbandoned {};

// What the threads share: whether to go on, and the first failure.
class TSharedState {
public:
  explicit TSharedState(const TRunTimeStop& Stop) : FStop(Stop) {}
  void CheckGoOn() {
    if (FFailed.load(std::memory_order_relaxed)) throw TAbandoned{};
    if (FStop && FStop()) {
      FStopped.store(true);
      FFailed.store(true);
      throw TAbandoned{};
    }
  }
  void Fail(std::exception_ptr Error) {
    const std::lock_guard<std::mutex> Lock(FMutex);
    if (!FError) FError = std::move(Error);
    FFailed.store(true);
  }
  // After every thread has ended: the failure to report, if any.
  void Rethrow() const {
    if (FError) std::rethrow_exception(FError);
    if (FStopped.load()) throw ERunTimeStopped();
  }

private:
  const TRunTimeStop& FStop;
  std::atomic<bool> FFailed{false};
  std::atomic<bool> FStopped{false};
  std::mutex FMutex;
  std::exception_ptr FError;
};

// One part's decompressed stream, read as a file is: Read fills exactly
// what is asked or says the part is damaged; Drain hands on Size bytes as
// they come out of the decompressor.
class TFrameReader {
public:
  TFrameReader(int Fd, const TRunTimeFrame& Frame, TSharedState& Shared)
      : FFd(Fd), FAt(Frame.Offset), FLeft(Frame.CompressedSize), FShared(Shared), FIn(kInChunk), FOut(kOutChunk),
        FStream(ZSTD_createDStream(), ZSTD_freeDStream) {
    if (!FStream) throw ERunTimeError("could not start decompressing (out of memory)");
  }

  void Read(void* Buffer, size_t Size) {
    auto* P = static_cast<unsigned char*>(Buffer);
    Drain(Size, [&](const unsigned char* Data, size_t N) {
      std::copy_n(Data, N, P);
      P += N;
    });
  }

  template <typename TSink> void Drain(uint64_t Size, TSink&& Sink) {
    while (Size > 0) {
      if (FOutPos == FOutEnd) Refill();
      const size_t N = static_cast<size_t>(std::min<uint64_t>(Size, FOutEnd - FOutPos));
      Sink(FOut.data() + FOutPos, N);
      FOutPos += N;
      Size -= N;
    }
  }

  // Whether every compressed byte was used and the frame ended right after
  // its last piece; returns the CRC of its compressed bytes.
  uint32_t Finish() {
    if (FOutPos != FOutEnd) Damaged("is damaged: it holds more than it says");
    while (FLeft != 0 || FInPos != FInEnd || FLastResult != 0)
      if (Step() != 0) Damaged("is damaged: it holds more than it says");
    return FCrc;
  }

private:
  void Refill() {
    FShared.CheckGoOn();
    FOutPos = 0;
    FOutEnd = 0;
    while (FOutEnd == 0) FOutEnd = Step();
  }

  // One round of the decompressor, reading more input when it needs some;
  // returns how many bytes it put out.
  size_t Step() {
    if (FInPos == FInEnd && FLeft != 0) {
      // Never asks for more than FLeft, so bytes that follow the compressed stream in the file are
      // not read.
      const size_t Want = static_cast<size_t>(std::min<uint64_t>(FLeft, FIn.size()));
      ssize_t N;
      do N = ::pread(FFd, FIn.data(), Want, FAt);
      while (N < 0 && errno == EINTR);
      if (N <= 0) Damaged("cannot be read");
      // The checksum is over the compressed bytes, so it is updated as they are read, once for
      // each chunk.
      FCrc = checksum::crc32Update(FCrc, FIn.data(), static_cast<size_t>(N));
      FAt += N;
      FLeft -= static_cast<uint64_t>(N);
      FInPos = 0;
      FInEnd = static_cast<size_t>(N);
    }
    // Without input the decompressor can only hand out what it holds.
    const bool NoInput = FInPos == FInEnd;
    // A last result of 0 means the frame is complete and flushed, so a caller wanting more has
    // asked for data the stream does not hold.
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
  TSharedState& FShared;
  std::vector<unsigned char> FIn, FOut;
  size_t FInPos = 0, FInEnd = 0, FOutPos = 0, FOutEnd = 0;
  // Starts nonzero so that a fresh stream is not taken for a finished one; with no entries, Finish
  // still has to decode the frame.
  size_t FLastResult = 1;
  uint32_t FCrc = 0;
  std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> FStream;
};

// Creates the folders of Name below Dir (another thread may be creating
// them too); returns the handle of its last folder (or a duplicate of Dir).
int OpenParentFolder(int Dir, const std::string& Name) {
  // The loop closes Current at each step, so it works on a duplicate and the caller's Dir stays
  // open.
  int Current = ::dup(Dir);
  size_t Begin = 0;
  for (size_t Slash = Name.find('/'); Slash != std::string::npos; Slash = Name.find('/', Begin)) {
    const std::string Part = Name.substr(Begin, Slash - Begin);
    // Entries share folders, so one that is already there is fine. For "a/b/c" this makes "a",
    // then "b" inside it, and leaves "c" to WriteEntry.
    if (::mkdirat(Current, Part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      const int Error = errno;
      ::close(Current);
      throw ERunTimeWriteError(Name, Error);
    }
    // Opening one component at a time with O_NOFOLLOW refuses a symbolic link at each level, not
    // just the last.
    const int Next = ::openat(Current, Part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved at once, because close may change errno.
    const int Error = errno;
    ::close(Current);
    if (Next < 0) throw ERunTimeWriteError(Name, Error);
    Current = Next;
    Begin = Slash + 1;
  }
  return Current;
}

// Writes one piece of file Name at Offset. The pieces of a file arrive in
// any order from different threads, so whichever comes first creates it.
void WritePiece(TFrameReader& Stream, int Dir, const std::string& Name, uint32_t Mode, uint64_t Offset,
                uint64_t Size) {
  const files::OwnedFd Parent(OpenParentFolder(Dir, Name));
  const std::string Leaf = Name.substr(Name.rfind('/') + 1);
  files::OwnedFd Out(::openat(Parent.Get(), Leaf.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                        (Mode & S_IXUSR) ? kProgramMode : kDataMode));
  if (Out.Get() < 0) throw ERunTimeWriteError(Name, errno);
  auto At = static_cast<off_t>(Offset);
  Stream.Drain(Size, [&](const unsigned char* Data, size_t N) {
    for (size_t Done = 0; Done < N;) {
      const ssize_t W = ::pwrite(Out.Get(), Data + Done, N - Done, At);
      if (W < 0 && errno == EINTR) continue;
      if (W < 0) throw ERunTimeWriteError(Name, errno);
      Done += static_cast<size_t>(W);
      At += W;
    }
  });
  if (Out.Close() != 0) throw ERunTimeWriteError(Name, errno);
}

struct TFrameResult {
  uint32_t Crc = 0;
  uint32_t Files = 0;  // pieces at offset 0
};

// (No file can be larger than the whole run-time: MaxFileSize is its size.)
TFrameResult UnpackFrame(int Fd, const TRunTimeFrame& Frame, uint64_t MaxFileSize, int Dir, TSharedState& Shared) {
  TFrameReader Stream(Fd, Frame, Shared);
  TFrameResult Result;
  uint64_t Unpacked = 0;
  for (uint32_t I = 0; I < Frame.Pieces; ++I) {
    unsigned char Length[kRunTimePieceHeadSize];
    Stream.Read(Length, sizeof Length);
    std::string Name(le::get16(Length), '\0');
    Stream.Read(Name.data(), Name.size());
    if (!IsSafeEntryName(Name)) Damaged("is damaged: it names a file outside its folder");
    unsigned char Fields[kRunTimePieceFieldsSize];
    Stream.Read(Fields, sizeof Fields);
    const uint32_t Mode = le::get32(Fields);
    const uint64_t Offset = le::get64(Fields + 4);
    const uint64_t Size = le::get64(Fields + 12);
    if (Size > Frame.UnpackedSize - Unpacked || Offset > MaxFileSize - Size)
      Damaged("is damaged: it is larger than it says");
    Unpacked += Size;
    if (Offset == 0) ++Result.Files;
    WritePiece(Stream, Dir, Name, Mode, Offset, Size);
  }
  if (Unpacked != Frame.UnpackedSize) Damaged("is cut short");
  Result.Crc = Stream.Finish();
  return Result;
}

}  // namespace

unsigned RunTimeWorkers() {
  cpu_set_t Cpus;
  CPU_ZERO(&Cpus);
  if (::sched_getaffinity(0, sizeof Cpus, &Cpus) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&Cpus)));
}

void UnpackRunTime(int Fd, const TRunTimePart& Part, int Dir, unsigned Workers, const TRunTimeStop& Stop,
                   const TRunTimeFirstPartDone& FirstPartDone) {
  const TRunTimeTable Table = ReadRunTimeTable(Fd, Part);
  std::vector<TFrameResult> Results(Table.Frames.size());
  TSharedState Shared(Stop);
  try {
    Results[0] = UnpackFrame(Fd, Table.Frames[0], Part.UnpackedSize, Dir, Shared);
  } catch (const TAbandoned&) {
    Shared.Rethrow();
  }
  if (FirstPartDone) FirstPartDone();
  std::atomic<size_t> Next{1};
  auto Work = [&] {
    for (size_t I = Next++; I < Table.Frames.size(); I = Next++) {
      try {
        Results[I] = UnpackFrame(Fd, Table.Frames[I], Part.UnpackedSize, Dir, Shared);
      } catch (const TAbandoned&) {
        return;
      } catch (...) {
        Shared.Fail(std::current_exception());
        return;
      }
    }
  };
  // This thread works too; a thread that cannot be started leaves its share
  // to the others.
  std::vector<std::thread> Threads;
  const size_t Others = Table.Frames.size() - 1;
  const size_t Extra = Others == 0 ? 0 : std::min<size_t>(std::max(Workers, 1U), Others) - 1;
  for (size_t I = 0; I < Extra; ++I) {
    try {
      Threads.emplace_back(Work);
    } catch (const std::system_error&) {
      break;
    }
  }
  Work();
  for (std::thread& Thread : Threads) Thread.join();
  Shared.Rethrow();

  uint32_t Crc = checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Table.Bytes.data()),
                                       Table.Bytes.size());
  uint64_t Files = 0;
  for (size_t I = 0; I < Results.size(); ++I) {
    Crc = checksum::crc32Combine(Crc, Results[I].Crc, Table.Frames[I].CompressedSize);
    Files += Results[I].Files;
  }
  if (Files < Part.Entries) Damaged("is cut short");
  if (Files > Part.Entries) Damaged("is damaged: it holds more than it says");
  if (Crc != Part.Crc) Damaged("fails its checksum");
}
