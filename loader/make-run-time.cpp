// make-run-time: writes the program the user starts: the loader, followed
// by the run-time it unpacks (see RunTimePart.h).
//   make-run-time LOADER ENTRIES LEVEL OUT
// ENTRIES lists one file a line: its name in the run-time, a tab, the file
// to take it from. LEVEL is the zstd compression level.

#include "loader/RunTimePart.h"

#include "common/crc32.h"
#include "common/little_endian.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zstd.h>

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr int kWorkers = 2;

[[noreturn]] void Fail(const std::string& Why) { throw std::runtime_error(Why); }

class TCompressedWriter {
public:
  TCompressedWriter(std::FILE* Out, int Level) : FOut(Out), FContext(ZSTD_createCCtx(), ZSTD_freeCCtx) {
    if (!FContext) Fail("out of memory");
    ZSTD_CCtx_setParameter(FContext.get(), ZSTD_c_compressionLevel, Level);
    ZSTD_CCtx_setParameter(FContext.get(), ZSTD_c_checksumFlag, 0);
    ZSTD_CCtx_setParameter(FContext.get(), ZSTD_c_nbWorkers, kWorkers);  // ignored where unsupported
  }

  void Write(const void* Data, size_t Size) {
    Unpacked += Size;
    Run(Data, Size, ZSTD_e_continue);
  }
  void End() { Run(nullptr, 0, ZSTD_e_end); }

  uint64_t Unpacked = 0;
  uint64_t Compressed = 0;
  uint32_t Crc = 0;

private:
  void Run(const void* Data, size_t Size, ZSTD_EndDirective Mode) {
    ZSTD_inBuffer In{Data, Size, 0};
    for (;;) {
      ZSTD_outBuffer Out{FBuffer.data(), FBuffer.size(), 0};
      const size_t Left = ZSTD_compressStream2(FContext.get(), &Out, &In, Mode);
      if (ZSTD_isError(Left)) Fail(std::string("compression failed: ") + ZSTD_getErrorName(Left));
      if (Out.pos && std::fwrite(FBuffer.data(), 1, Out.pos, FOut) != Out.pos) Fail(std::strerror(errno));
      Crc = checksum::crc32Update(Crc, FBuffer.data(), Out.pos);
      Compressed += Out.pos;
      if (Mode == ZSTD_e_end ? Left == 0 : In.pos == In.size) return;
    }
  }

  std::FILE* FOut;
  std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> FContext;
  std::vector<unsigned char> FBuffer = std::vector<unsigned char>(ZSTD_CStreamOutSize());
};

void CopyFile(const std::string& From, std::FILE* Out) {
  std::ifstream In(From, std::ios::binary);
  if (!In) Fail("cannot read " + From);
  std::vector<char> Buffer(kChunk);
  while (In) {
    In.read(Buffer.data(), static_cast<std::streamsize>(Buffer.size()));
    const size_t N = static_cast<size_t>(In.gcount());
    if (N && std::fwrite(Buffer.data(), 1, N, Out) != N) Fail(std::strerror(errno));
  }
}

void AddEntry(TCompressedWriter& Writer, const std::string& Name, const std::string& From) {
  if (!IsSafeEntryName(Name)) Fail("not a relative name: " + Name);
  struct stat St;
  if (::stat(From.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) Fail("not a file: " + From);
  unsigned char Length[2];
  le::put16(Length, static_cast<uint16_t>(Name.size()));
  Writer.Write(Length, sizeof Length);
  Writer.Write(Name.data(), Name.size());
  unsigned char Fields[12];
  le::put32(Fields, static_cast<uint32_t>(St.st_mode & 0777));
  le::put64(Fields + 4, static_cast<uint64_t>(St.st_size));
  Writer.Write(Fields, sizeof Fields);
  std::ifstream In(From, std::ios::binary);
  std::vector<char> Buffer(kChunk);
  uint64_t Copied = 0;
  while (In) {
    In.read(Buffer.data(), static_cast<std::streamsize>(Buffer.size()));
    const size_t N = static_cast<size_t>(In.gcount());
    Writer.Write(Buffer.data(), N);
    Copied += N;
  }
  if (Copied != static_cast<uint64_t>(St.st_size)) Fail("cannot read " + From);
}

void Make(const std::string& Loader, const std::string& Entries, int Level, const std::string& OutName) {
  const std::string Temp = OutName + ".part";
  std::FILE* Out = std::fopen(Temp.c_str(), "w+b");
  if (!Out) Fail("cannot write " + Temp);
  CopyFile(Loader, Out);
  std::fflush(Out);
  const long LoaderSize = std::ftell(Out);
  const std::optional<int64_t> ImageEnd = ElfImageEnd(fileno(Out), LoaderSize);
  if (!ImageEnd || *ImageEnd != LoaderSize) Fail(Loader + " does not end where its ELF image ends");
  TRunTimePart Part;
  const std::string Placeholder(kRunTimeHeaderSize, '\0');
  std::fwrite(Placeholder.data(), 1, Placeholder.size(), Out);

  TCompressedWriter Writer(Out, Level);
  std::ifstream List(Entries);
  std::string Line;
  while (std::getline(List, Line)) {
    if (Line.empty()) continue;
    const size_t Tab = Line.find('\t');
    if (Tab == std::string::npos) Fail("no tab in: " + Line);
    AddEntry(Writer, Line.substr(0, Tab), Line.substr(Tab + 1));
    ++Part.Entries;
  }
  Writer.End();
  Part.CompressedSize = Writer.Compressed;
  Part.UnpackedSize = Writer.Unpacked;
  Part.Crc = Writer.Crc;
  const std::string Header = EncodeRunTimeHeader(Part);
  if (std::fseek(Out, LoaderSize, SEEK_SET) != 0 || std::fwrite(Header.data(), 1, Header.size(), Out) != Header.size() ||
      std::fclose(Out) != 0)
    Fail("cannot write " + Temp);
  ::chmod(Temp.c_str(), 0755);
  if (std::rename(Temp.c_str(), OutName.c_str()) != 0) Fail("cannot write " + OutName);
  std::printf("run-time: %u files, %llu bytes, %llu compressed\n", Part.Entries,
              static_cast<unsigned long long>(Part.UnpackedSize), static_cast<unsigned long long>(Part.CompressedSize));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make-run-time LOADER ENTRIES LEVEL OUT\n");
    return 2;
  }
  try {
    Make(argv[1], argv[2], std::atoi(argv[3]), argv[4]);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "make-run-time: %s\n", E.what());
    return 1;
  }
  return 0;
}
