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

struct TEntry {
  std::string Name;
  std::string Bytes;
  uint32_t Mode = 0644;
};

std::string EntryStream(const std::vector<TEntry>& Entries) {
  std::string S;
  for (const TEntry& E : Entries) {
    unsigned char Head[2];
    le::put16(Head, static_cast<uint16_t>(E.Name.size()));
    S.append(reinterpret_cast<char*>(Head), 2);
    S += E.Name;
    unsigned char Fields[12];
    le::put32(Fields, E.Mode);
    le::put64(Fields + 4, E.Bytes.size());
    S.append(reinterpret_cast<char*>(Fields), sizeof Fields);
    S += E.Bytes;
  }
  return S;
}

std::string Compress(const std::string& Raw) {
  std::string Out(ZSTD_compressBound(Raw.size()), '\0');
  const size_t N = ZSTD_compress(Out.data(), Out.size(), Raw.data(), Raw.size(), 3);
  EXPECT_FALSE(ZSTD_isError(N));
  Out.resize(N);
  return Out;
}

class RunTimeUnpackTest : public ::testing::Test {
public:
  void SetUp() override {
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

  // Unpacks Compressed (preceded by Offset bytes of a file) with the header
  // values given; returns the error's text, empty on success.
  std::string Unpack(const std::string& Compressed, uint64_t Unpacked, uint32_t Entries,
                     std::optional<uint32_t> Crc = std::nullopt) {
    const std::string File = (Root / "installer").string();
    std::ofstream(File, std::ios::binary) << std::string(100, 'P') << Compressed;
    const int Fd = ::open(File.c_str(), O_RDONLY);
    TRunTimePart Part;
    Part.Offset = 100;
    Part.CompressedSize = Compressed.size();
    Part.UnpackedSize = Unpacked;
    Part.Entries = Entries;
    Part.Crc = Crc.value_or(
        checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Compressed.data()), Compressed.size()));
    std::string Error;
    try {
      UnpackRunTime(Fd, Part, Dir);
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

const std::vector<TEntry> kGood = {
    {"installer-app", "program bytes", 0755},
    {"lib/libQt6Core.so.6", std::string(300000, 'q')},
    {"plugins/platforms/libqxcb.so", "plugin"},
};

TEST_F(RunTimeUnpackTest, WritesEveryEntryInItsFolderWithItsMode) {
  const std::string Raw = EntryStream(kGood);
  ASSERT_EQ(Unpack(Compress(Raw), 300019, 3), "");
  EXPECT_EQ(Read(Root / "out/installer-app"), "program bytes");
  EXPECT_EQ(Read(Root / "out/lib/libQt6Core.so.6"), std::string(300000, 'q'));
  EXPECT_EQ(Read(Root / "out/plugins/platforms/libqxcb.so"), "plugin");
  EXPECT_EQ(fs::status(Root / "out/installer-app").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(Root / "out/plugins/platforms/libqxcb.so").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// Each row: a fault an installer file can carry, and what the message says.
struct TFault {
  const char* Name;
  std::function<std::string(RunTimeUnpackTest&)> Run;
  const char* Says;
};

TEST_F(RunTimeUnpackTest, RefusesDamagedAndHostileStreams) {
  const std::string Good = Compress(EntryStream(kGood));
  const std::vector<TFault> Faults = {
      {"flipped byte", [&](RunTimeUnpackTest& T) {
         std::string Bad = Good;
         Bad[Bad.size() / 2] ^= 0x5a;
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
      {"name climbing out", [&](RunTimeUnpackTest& T) {
         return T.Unpack(Compress(EntryStream({{"../escaped", "x"}})), 1, 1);
       }, "outside its folder"},
      {"absolute name", [&](RunTimeUnpackTest& T) {
         return T.Unpack(Compress(EntryStream({{"/tmp/escaped", "x"}})), 1, 1);
       }, "outside its folder"},
      {"name climbing out in the middle", [&](RunTimeUnpackTest& T) {
         return T.Unpack(Compress(EntryStream({{"lib/../../escaped", "x"}})), 1, 1);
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
    EXPECT_FALSE(fs::exists(Root / "escaped"));
    EXPECT_FALSE(fs::exists("/tmp/escaped"));
  }
}

TEST_F(RunTimeUnpackTest, AFileThatCannotBeWrittenIsNamed) {
  // A folder where the file should go.
  fs::create_directories(Root / "out/lib/libQt6Core.so.6");
  const std::string Raw = EntryStream(kGood);
  const std::string Compressed = Compress(Raw);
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
    EXPECT_EQ(E.Name, "lib/libQt6Core.so.6");
    EXPECT_EQ(E.Error, EEXIST);
  }
  ::close(Fd);
}

}  // namespace
