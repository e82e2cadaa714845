// The run-time's unpacking against streams as they come out of a damaged or
// hostile installer file: every fault is refused with what is wrong, and
// nothing is written outside the folder.

#include "loader/RunTimeUnpack.h"

#include "common/crc32.h"
#include "common/little_endian.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zstd.h>

namespace fs = std::filesystem;

namespace {

// Builds run-time bodies in memory, sound or deliberately wrong, and feeds them through
// UnpackRunTime into a temporary folder. Pieces go through EntryStream and Compress into a frame,
// StorePart pairs the frame with its table line, and StoredBody puts the table before the frames,
// so a test can spoil the data at the stage it wants. The totals in TRunTimePart are written by
// hand and must follow any change to the entries: UnpackedSize sums their bytes, and Entries
// counts files, not pieces. Dir must be an open descriptor of the current out folder, so tests
// that recreate the folder reopen it.
struct TEntry {
  std::string Name;
  std::string Bytes;
  uint32_t Mode = 0644;
  uint64_t Offset = 0;  // of this piece in its file
};

// Lays the pieces end to end: a two-byte name length, the name, the fixed fields, then the bytes.
// Nothing is validated, so hostile names and offsets pass through unchanged.
std::string EntryStream(const std::vector<TEntry>& Entries) {
  std::string S;
  for (const TEntry& E : Entries) {
    unsigned char Head[kRunTimePieceHeadSize];
    // The length field has 16 bits; a name longer than 65535 bytes would be stored with a wrong
    // length.
    le::put16(Head, static_cast<uint16_t>(E.Name.size()));
    S.append(reinterpret_cast<char*>(Head), sizeof Head);
    S += E.Name;
    unsigned char Fields[kRunTimePieceFieldsSize];
    le::put32(Fields, E.Mode);
    // The mode takes bytes 0 to 3, the offset 4 to 11 and the size 12 to 19, all little-endian.
    le::put64(Fields + 4, E.Offset);
    le::put64(Fields + 12, E.Bytes.size());
    S.append(reinterpret_cast<char*>(Fields), sizeof Fields);
    S += E.Bytes;
  }
  return S;
}

std::string Compress(const std::string& Raw) {
  // The buffer is given zstd's worst-case size so that compression cannot run out of room, and is
  // cut to the real length afterwards.
  std::string Out(ZSTD_compressBound(Raw.size()), '\0');
  const size_t N = ZSTD_compress(Out.data(), Out.size(), Raw.data(), Raw.size(), 3);
  EXPECT_FALSE(ZSTD_isError(N));
  Out.resize(N);
  return Out;
}

// A part as stored: its frame, and its line of the table.
struct TStoredPart {
  std::string Frame;
  TRunTimeFrame Line;
};

TStoredPart StorePart(const std::vector<TEntry>& Pieces) {
  TStoredPart P;
  P.Frame = Compress(EntryStream(Pieces));
  P.Line.CompressedSize = P.Frame.size();
  // Only file contents count. Names and piece headers are in the frame too, but leaving them out
  // is what the totals in the tests rely on.
  for (const TEntry& E : Pieces) P.Line.UnpackedSize += E.Bytes.size();
  P.Line.Pieces = static_cast<uint32_t>(Pieces.size());
  return P;
}

// The run-time's body: the table of parts, then their frames.
std::string StoredBody(const std::vector<TStoredPart>& Parts) {
  std::vector<TRunTimeFrame> Lines;
  std::string Frames;
  for (const TStoredPart& P : Parts) {
    Lines.push_back(P.Line);
    Frames += P.Frame;
  }
  // The frames follow in the same order as their lines, because a line gives a frame's length but
  // its place follows from the frames before it.
  return EncodeRunTimeTable(Lines) + Frames;
}

std::string Body(const std::vector<std::vector<TEntry>>& Parts) {
  std::vector<TStoredPart> Stored;
  for (const auto& Pieces : Parts) Stored.push_back(StorePart(Pieces));
  return StoredBody(Stored);
}

class RunTimeUnpackTest : public ::testing::Test {
public:
  void SetUp() override {
    // mkdtemp writes the chosen name into this array, so it cannot be a pointer to a literal.
    char Template[] = "/tmp/run-time-test.XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    Root = Template;
    fs::create_directory(Root / "out");
    Dir = ::open((Root / "out").c_str(), O_RDONLY | O_DIRECTORY);
  }
  void TearDown() override {
    ::close(Dir);
    fs::remove_all(Root);
  }

  // Unpacks the body Compressed (preceded by 100 bytes of a file) with the
  // header values given; returns the error's text, empty on success.
  std::string Unpack(const std::string& Compressed, uint64_t Unpacked, uint32_t Entries,
                     std::optional<uint32_t> Crc = std::nullopt, unsigned Workers = 1) {
    const std::string File = (Root / "installer").string();
    // The stream is a temporary and closes at the end of this statement, so the whole file is on
    // disk before it is opened for reading. The 100 leading bytes match Part.Offset and catch
    // reads that ignore it.
    std::ofstream(File, std::ios::binary) << std::string(100, 'P') << Compressed;
    const int Fd = ::open(File.c_str(), O_RDONLY);
    TRunTimePart Part;
    Part.Offset = 100;
    Part.CompressedSize = Compressed.size();
    Part.UnpackedSize = Unpacked;
    Part.Entries = Entries;
    // By default the checksum is taken over the body as given, damage included. A spoiled body
    // thus passes the checksum and has to be refused by a later check.
    Part.Crc = Crc.value_or(
        checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Compressed.data()), Compressed.size()));
    std::string Error;
    try {
      UnpackRunTime(Fd, Part, Dir, Workers);
    } catch (const ERunTimeError& E) {
      Error = E.what();
    }
    ::close(Fd);
    return Error;
  }

  std::string Read(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }

  fs::path Root;
  int Dir = -1;
};

// The contents add up to 13 + 300000 + 6 = 300019 bytes, the total that the tests pass for these
// three files.
const std::vector<TEntry> kGood = {
    {"installer-app", "program bytes", 0755},
    {"lib/libQt6Core.so.6", std::string(300000, 'q')},
    {"plugins/platforms/libqxcb.so", "plugin"},
};

TEST_F(RunTimeUnpackTest, WritesEveryEntryInItsFolderWithItsMode) {
  ASSERT_EQ(Unpack(Body({kGood}), 300019, 3), "");
  EXPECT_EQ(Read(Root / "out/installer-app"), "program bytes");
  EXPECT_EQ(Read(Root / "out/lib/libQt6Core.so.6"), std::string(300000, 'q'));
  EXPECT_EQ(Read(Root / "out/plugins/platforms/libqxcb.so"), "plugin");
  // Stored as 0755 but expected as 0700, and 0644 below as 0600: the bits for group and others
  // must not reach the disk.
  EXPECT_EQ(fs::status(Root / "out/installer-app").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(Root / "out/plugins/platforms/libqxcb.so").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// A file cut into pieces over several parts comes out whole, whichever
// thread writes which piece first.
TEST_F(RunTimeUnpackTest, PiecesOfAFileInSeveralPartsMakeTheWholeFile) {
  std::string Whole;
  // The pattern repeats after 26 letters, and the pieces start at different points in it: offset
  // 50000 gives 'o' and offset 150000 gives 'q'. Pieces written in each other's place would
  // therefore be noticed.
  for (int I = 0; I < 200000; ++I) Whole += static_cast<char>('a' + I * 7 % 26);
  const std::vector<std::vector<TEntry>> Parts = {
      {{"installer-app", "program", 0755}, {"lib/libicudata.so.72", Whole.substr(0, 50000)}},
      {{"lib/libicudata.so.72", Whole.substr(50000, 100000), 0644, 50000}},
      {{"lib/libicudata.so.72", Whole.substr(150000), 0644, 150000}, {"plugins/platforms/libqxcb.so", "plugin"}},
  };
  // One worker writes the parts in turn, two share three parts, and eight are more than there are
  // parts.
  for (const unsigned Workers : {1U, 2U, 8U}) {
    SCOPED_TRACE(Workers);
    fs::remove_all(Root / "out");
    fs::create_directory(Root / "out");
    ::close(Dir);
    // The old descriptor still refers to the removed folder, so files created through it would not
    // appear in the new one.
    Dir = ::open((Root / "out").c_str(), O_RDONLY | O_DIRECTORY);
    // The sizes are 7 + 200000 + 6 = 200013. The count is 3 although there are five pieces, since
    // the library file is counted once.
    ASSERT_EQ(Unpack(Body(Parts), 200013, 3, std::nullopt, Workers), "");
    EXPECT_EQ(Read(Root / "out/lib/libicudata.so.72"), Whole);
    EXPECT_EQ(Read(Root / "out/installer-app"), "program");
    EXPECT_EQ(Read(Root / "out/plugins/platforms/libqxcb.so"), "plugin");
  }
}

// The first part is written whole before the hook runs, and no other part
// is begun before it has returned.
TEST_F(RunTimeUnpackTest, TheFirstPartIsWrittenAloneBeforeTheOthers) {
  const std::string Compressed =
      Body({{{"host-libraries", "libX11.so.6\n"}}, {{"installer-app", "program", 0755}}, {{"lib/a", "a"}}});
  const std::string File = (Root / "installer").string();
  std::ofstream(File, std::ios::binary) << Compressed;
  const int Fd = ::open(File.c_str(), O_RDONLY);
  TRunTimePart Part;
  Part.CompressedSize = Compressed.size();
  // 12 bytes of host-libraries with its newline, 7 of "program" and 1 of "a".
  Part.UnpackedSize = 20;
  Part.Entries = 3;
  Part.Crc = checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Compressed.data()), Compressed.size());
  int Calls = 0;
  // Four workers are offered for three parts, so a part begun too early has every chance to show.
  // The empty argument stands where a stop check could be passed.
  UnpackRunTime(Fd, Part, Dir, 4, {}, [&] {
    ++Calls;
    EXPECT_EQ(Read(Root / "out/host-libraries"), "libX11.so.6\n");
    EXPECT_FALSE(fs::exists(Root / "out/installer-app"));
    EXPECT_FALSE(fs::exists(Root / "out/lib"));
  });
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Read(Root / "out/lib/a"), "a");
  ::close(Fd);
}

// Each row: a fault an installer file can carry, and what the message says.
struct TFault {
  const char* Name;
  std::function<std::string(RunTimeUnpackTest&)> Run;
  // A part of the expected message. An accepted stream returns an empty error, in which this text
  // is not found, so the row fails.
  const char* Says;
};

TEST_F(RunTimeUnpackTest, RefusesDamagedAndHostileStreams) {
  const std::string Good = Body({kGood});
  // The same files in two parts, for faults of the table and of one part
  // among others unpacked at the same time.
  const std::vector<TEntry> First(kGood.begin(), kGood.begin() + 1), Rest(kGood.begin() + 1, kGood.end());
  const TStoredPart A = StorePart(First), B = StorePart(Rest);
  const std::vector<TFault> Faults = {
      {"flipped byte in a frame's header (where the checksum does not tell: it is the test's own)",
       [&](RunTimeUnpackTest& T) {
         std::string Bad = Good;
         // With a single part, the count and one line make up the table, so this index is the
         // first byte of the frame.
         Bad[kRunTimePartCountSize + kRunTimePartEntrySize] ^= 0x5a;
         return T.Unpack(Bad, 300019, 3);
       }, "run-time"},
      {"checksum does not match", [&](RunTimeUnpackTest& T) { return T.Unpack(Good, 300019, 3, 12345); },
       "fails its checksum"},
      {"cut short", [&](RunTimeUnpackTest& T) { return T.Unpack(Good.substr(0, Good.size() - 10), 300019, 3); },
       "run-time"},
      {"fewer entries than counted", [&](RunTimeUnpackTest& T) { return T.Unpack(Good, 300019, 4); },
       "cut short"},
      {"more entries than counted", [&](RunTimeUnpackTest& T) { return T.Unpack(Good, 300019, 2); },
       "holds more than it says"},
      {"larger than its header says", [&](RunTimeUnpackTest& T) { return T.Unpack(Good, 1000, 3); },
       "larger than it says"},
      {"a part longer than the table leaves room for", [&](RunTimeUnpackTest& T) {
         TStoredPart Longer = A;
         // The table now claims one byte more than the body holds; the frames themselves are
         // intact.
         Longer.Line.CompressedSize += 1;
         return T.Unpack(StoredBody({Longer, B}), 300019, 3);
       }, "cut short"},
      {"a part shorter than the body", [&](RunTimeUnpackTest& T) {
         TStoredPart Shorter = B;
         // Here one byte of the body remains that no line accounts for.
         Shorter.Line.CompressedSize -= 1;
         return T.Unpack(StoredBody({A, Shorter}), 300019, 3);
       }, "holds more than it says"},
      {"a part holding more than its line says", [&](RunTimeUnpackTest& T) {
         TStoredPart Less = B;
         // The total passed below is lowered to 300018 as well, so header and table agree and the
         // excess shows only in the part's own data.
         Less.Line.UnpackedSize -= 1;
         return T.Unpack(StoredBody({A, Less}), 300018, 3);
       }, "larger than it says"},
      {"no parts", [&](RunTimeUnpackTest& T) { return T.Unpack(StoredBody(std::vector<TStoredPart>{}), 0, 0); },
       "table of parts"},
      {"a damaged second part unpacked beside the first", [&](RunTimeUnpackTest& T) {
         TStoredPart Bad = B;
         // The middle of the frame is hit, so the damage lies in the compressed data while the
         // table stays correct. Two workers let the sound part run at the same time.
         Bad.Frame[Bad.Frame.size() / 2] ^= 0x5a;
         return T.Unpack(StoredBody({A, Bad}), 300019, 3, std::nullopt, 2);
       }, "run-time"},
      {"a piece far past the end of any file", [&](RunTimeUnpackTest& T) {
         // The count is 0 because this piece does not begin its file. The offset alone breaks the
         // limit; the single byte of data matches the total.
         return T.Unpack(Body({{{"lib/far", "x", 0644, kRunTimeMaxUnpacked + 1}}}), 1, 0);
       }, "larger than it says"},
      {"a piece past the end of the whole run-time", [&](RunTimeUnpackTest& T) {
         // One byte at offset 1 would end at 2, past a whole run-time of 1 byte, though the offset
         // is tiny.
         return T.Unpack(Body({{{"lib/far", "x", 0644, 1}}}), 1, 0);
       }, "larger than it says"},
      {"name climbing out", [&](RunTimeUnpackTest& T) {
         return T.Unpack(Body({{{"../escaped", "x"}}}), 1, 1);
       }, "outside its folder"},
      {"absolute name", [&](RunTimeUnpackTest& T) {
         return T.Unpack(Body({{{"/tmp/escaped", "x"}}}), 1, 1);
       }, "outside its folder"},
      {"name climbing out in the middle", [&](RunTimeUnpackTest& T) {
         // Two steps up from lib lead out of the folder, although the name starts with a harmless
         // component.
         return T.Unpack(Body({{{"lib/../../escaped", "x"}}}), 1, 1);
       }, "outside its folder"},
  };
  for (const TFault& F : Faults) {
    SCOPED_TRACE(F.Name);
    fs::remove_all(Root / "out");
    fs::create_directory(Root / "out");
    ::close(Dir);
    Dir = ::open((Root / "out").c_str(), O_RDONLY | O_DIRECTORY);
    const std::string Error = F.Run(*this);
    EXPECT_NE(Error.find(F.Says), std::string::npos) << Error;
    // Root/escaped is where "../escaped" would land from out, so a refusal that came after the
    // write would be caught here.
    EXPECT_FALSE(fs::exists(Root / "escaped"));
    EXPECT_FALSE(fs::exists("/tmp/escaped"));
  }
}

TEST_F(RunTimeUnpackTest, AFileThatCannotBeWrittenIsNamed) {
  // A folder where the file should go.
  fs::create_directories(Root / "out/lib/libQt6Core.so.6");
  const std::string Compressed = Body({kGood});
  const std::string File = (Root / "installer").string();
  std::ofstream(File, std::ios::binary) << Compressed;
  const int Fd = ::open(File.c_str(), O_RDONLY);
  TRunTimePart Part;
  Part.CompressedSize = Compressed.size();
  Part.UnpackedSize = 300019;
  Part.Entries = 3;
  Part.Crc = checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Compressed.data()), Compressed.size());
  try {
    UnpackRunTime(Fd, Part, Dir);
    ADD_FAILURE() << "a file that cannot be written was not reported";
  } catch (const ERunTimeWriteError& E) {
    // The error carries the name as stored in the stream, not the full path, along with the
    // system's error number.
    EXPECT_EQ(E.Name, "lib/libQt6Core.so.6");
    EXPECT_EQ(E.Error, EISDIR);
  }
  ::close(Fd);
}

// Asked to stop, every thread stops before it writes and the unpacking says
// so.
TEST_F(RunTimeUnpackTest, StopsWhenAsked) {
  const std::string Compressed = Body({kGood, {{"lib/more", std::string(100000, 'm')}}});
  const std::string File = (Root / "installer").string();
  std::ofstream(File, std::ios::binary) << Compressed;
  const int Fd = ::open(File.c_str(), O_RDONLY);
  TRunTimePart Part;
  Part.CompressedSize = Compressed.size();
  // The three files of kGood with 300019 bytes, plus 100000 in the second part, make four entries
  // in all.
  Part.UnpackedSize = 400019;
  Part.Entries = 4;
  Part.Crc = checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Compressed.data()), Compressed.size());
  // The check answers true from its first call, so both workers must give up before creating
  // anything. The outcome is ERunTimeStopped, which callers can tell from a damaged file.
  EXPECT_THROW(UnpackRunTime(Fd, Part, Dir, 2, [] { return true; }), ERunTimeStopped);
  EXPECT_TRUE(fs::is_empty(Root / "out"));
  ::close(Fd);
}

}  // namespace
