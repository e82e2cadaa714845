// make-run-time: writes the program the user starts: the loader, followed
// by the run-time it unpacks (see RunTimePart.h).
//   make-run-time LOADER ENTRIES LEVEL OUT
// ENTRIES lists one file a line: its name in the run-time, a tab, the file
// to take it from; the first one is the part the loader reads first. LEVEL
// is the zstd compression level.

#include "loader/RunTimePart.h"

#include "common/crc32.h"
#include "common/little_endian.h"

#include <algorithm>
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

// Enough parts that eight cores share the unpacking evenly; each part
// starts its compression afresh, which costs a little size.
constexpr size_t kParts = 8;
// A window of 1 MiB: every thread that unpacks holds one, so a larger one
// (level 19 takes 8 MiB) costs memory on every start and, beyond the
// processor's caches, speed; it gains about 3 % in size.
constexpr int kWindowLog = 20;

class TCompressedWriter {
public:
  TCompressedWriter(std::FILE* Out, int Level) : FOut(Out), FContext(ZSTD_createCCtx(), ZSTD_freeCCtx) {
    if (!FContext) Fail("out of memory");
    ZSTD_CCtx_setParameter(FContext.get(), ZSTD_c_compressionLevel, Level);
    ZSTD_CCtx_setParameter(FContext.get(), ZSTD_c_checksumFlag, 0);
    ZSTD_CCtx_setParameter(FContext.get(), ZSTD_c_nbWorkers, kWorkers);  // ignored where unsupported
    ZSTD_CCtx_setParameter(FContext.get(), ZSTD_c_windowLog, kWindowLog);
  }

  void Write(const void* Data, size_t Size) { Run(Data, Size, ZSTD_e_continue); }
  // Ends the frame; the next Write starts another.
  void End() { Run(nullptr, 0, ZSTD_e_end); }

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
      // A full buffer or busy workers can leave input over, so a plain write goes round until it
      // is all taken. At the end there is no input to watch: zero from the compressor means that
      // the last byte has been flushed.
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

struct TEntry {
  std::string Name;
  std::string From;
  uint32_t Mode = 0;
  uint64_t Size = 0;
};

struct TPiece {
  const TEntry* Entry;
  uint64_t Offset;
  uint64_t Size;
};

std::vector<TEntry> ReadEntries(const std::string& Entries) {
  std::vector<TEntry> Found;
  std::ifstream List(Entries);
  if (!List) Fail("cannot read " + Entries);
  std::string Line;
  while (std::getline(List, Line)) {
    if (Line.empty()) continue;
    const size_t Tab = Line.find('\t');
    if (Tab == std::string::npos) Fail("no tab in: " + Line);
    TEntry E{Line.substr(0, Tab), Line.substr(Tab + 1)};
    if (!IsSafeEntryName(E.Name)) Fail("not a relative name: " + E.Name);
    struct stat St;
    if (::stat(E.From.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) Fail("not a file: " + E.From);
    E.Mode = static_cast<uint32_t>(St.st_mode & 0777);
    E.Size = static_cast<uint64_t>(St.st_size);
    Found.push_back(std::move(E));
  }
  return Found;
}

// The first entry alone in the first part (the loader reads it while the
// others are unpacked), then the other entries in order, cut into kParts
// parts of about the same bytes; a file that does not fit the rest of a part
// goes on in the next.
std::vector<std::vector<TPiece>> CutIntoParts(const std::vector<TEntry>& Entries) {
  if (Entries.empty()) Fail("no entries");
  std::vector<std::vector<TPiece>> Parts = {{{&Entries[0], 0, Entries[0].Size}}};
  uint64_t Total = 0;
  for (size_t I = 1; I < Entries.size(); ++I) Total += Entries[I].Size;
  const uint64_t PerPart = std::max<uint64_t>(1, (Total + kParts - 1) / kParts);
  uint64_t Filled = PerPart;
  for (size_t I = 1; I < Entries.size(); ++I) {
    const TEntry& E = Entries[I];
    uint64_t Offset = 0;
    do {
      if (Filled == PerPart) {
        Parts.emplace_back();
        Filled = 0;
      }
      const uint64_t Take = std::min(E.Size - Offset, PerPart - Filled);
      Parts.back().push_back({&E, Offset, Take});
      Offset += Take;
      Filled += Take;
    } while (Offset < E.Size);
  }
  return Parts;
}

void AddPiece(TCompressedWriter& Writer, const TPiece& Piece) {
  const TEntry& E = *Piece.Entry;
  unsigned char Length[kRunTimePieceHeadSize];
  le::put16(Length, static_cast<uint16_t>(E.Name.size()));
  Writer.Write(Length, sizeof Length);
  Writer.Write(E.Name.data(), E.Name.size());
  unsigned char Fields[kRunTimePieceFieldsSize];
  le::put32(Fields, E.Mode);
  le::put64(Fields + 4, Piece.Offset);
  le::put64(Fields + 12, Piece.Size);
  Writer.Write(Fields, sizeof Fields);
  std::ifstream In(E.From, std::ios::binary);
  if (!In.seekg(static_cast<std::streamoff>(Piece.Offset))) Fail("cannot read " + E.From);
  std::vector<char> Buffer(kChunk);
  uint64_t Left = Piece.Size;
  while (Left > 0 && In) {
    In.read(Buffer.data(), static_cast<std::streamsize>(std::min<uint64_t>(Left, Buffer.size())));
    const size_t N = static_cast<size_t>(In.gcount());
    Writer.Write(Buffer.data(), N);
    Left -= N;
  }
  if (Left != 0) Fail("cannot read " + E.From + " (it changed while it was packed)");
}

void Make(const std::string& Loader, const std::string& EntryList, int Level, const std::string& OutName) {
  const std::vector<TEntry> Entries = ReadEntries(EntryList);
  const std::vector<std::vector<TPiece>> Parts = CutIntoParts(Entries);
  const std::string Temp = OutName + ".part";
  std::FILE* Out = std::fopen(Temp.c_str(), "w+b");
  if (!Out) Fail("cannot write " + Temp);
  CopyFile(Loader, Out);
  std::fflush(Out);
  const long LoaderSize = std::ftell(Out);
  const std::optional<int64_t> ImageEnd = ElfImageEnd(fileno(Out), LoaderSize);
  if (!ImageEnd || *ImageEnd != LoaderSize) Fail(Loader + " does not end where its ELF image ends");
  std::vector<TRunTimeFrame> Frames(Parts.size());
  const std::string Placeholder(kRunTimeHeaderSize + EncodeRunTimeTable(Frames).size(), '\0');
  std::fwrite(Placeholder.data(), 1, Placeholder.size(), Out);

  TRunTimePart Part;
  TCompressedWriter Writer(Out, Level);
  for (size_t I = 0; I < Parts.size(); ++I) {
    const uint64_t Before = Writer.Compressed;
    for (const TPiece& Piece : Parts[I]) {
      AddPiece(Writer, Piece);
      Frames[I].UnpackedSize += Piece.Size;
      ++Frames[I].Pieces;
    }
    Writer.End();
    Frames[I].CompressedSize = Writer.Compressed - Before;
    Part.UnpackedSize += Frames[I].UnpackedSize;
  }
  Part.Entries = static_cast<uint32_t>(Entries.size());
  const std::string Table = EncodeRunTimeTable(Frames);
  Part.CompressedSize = Table.size() + Writer.Compressed;
  Part.Crc = checksum::crc32Combine(
      checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Table.data()), Table.size()), Writer.Crc,
      Writer.Compressed);
  const std::string Header = EncodeRunTimeHeader(Part) + Table;
  if (std::fseek(Out, LoaderSize, SEEK_SET) != 0 || std::fwrite(Header.data(), 1, Header.size(), Out) != Header.size() ||
      std::fclose(Out) != 0)
    Fail("cannot write " + Temp);
  ::chmod(Temp.c_str(), 0755);
  if (std::rename(Temp.c_str(), OutName.c_str()) != 0) Fail("cannot write " + OutName);
  std::printf("run-time: %u files in %zu parts, %llu bytes, %llu compressed\n", Part.Entries, Parts.size(),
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
