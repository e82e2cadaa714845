// The library through its C interface: real archives byte for byte, round
// trips through the test writer in every method and mode, volume sets,
// encryption, CRC failures and the callbacks' answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "TestUtils.h"
#include "ace_test_support.h"
#include "tools/writers/ace_writer.h"

namespace fs = std::filesystem;
using acetest::readFile;
using acetest::Session;

namespace {

// An archive of tests/fixtures/ace and the one file it must give.
struct KeptArchive {
  const char* Archive;
  const char* File;
  size_t Size;
  uint32_t Crc;
};

struct AceLibrary : ::testing::Test {
  TScratchDir Work;
  std::string dir() const { return Work.Path; }
  std::string out() const { return Work.Path + "/out"; }
  std::string path(const std::string& name) const { return Work.Path + "/" + name; }

  // Extracts the archive into path(Archive) and checks the file there.
  void expectExtracts(const KeptArchive& C) {
    SCOPED_TRACE(C.Archive);
    const std::string Out = path(C.Archive);
    Session S;
    ASSERT_EQ(S.extract(acetest::fixture(C.Archive), Out), ACE_SUCCESS) << ::testing::PrintToString(S.events);
    const std::string Data = readFile(Out + "/" + C.File);
    EXPECT_EQ(Data.size(), C.Size);
    EXPECT_EQ(acew::aceCrc(Data), C.Crc);
    EXPECT_TRUE(S.saw(std::string("state 1072 op 3 ")));
  }
};

const std::string kApacheStart = std::string(33, ' ') + "Apache License";

TEST_F(AceLibrary, RealArchivesExtractByteForByte) {
  const KeptArchive Cases[] = {
      {"patool-t.ace", "t/t.txt", 2, 0xCDDB4F77u},
      {"unarc-rs-license1.ace", "LICENSE", 11357, 0x84A2FB43u},  // ACE 1.0 LZ77
      {"unarc-rs-license2.ace", "LICENSE", 11357, 0x84A2FB43u},  // ACE 2.0 blocked
  };
  for (const auto& C : Cases) expectExtracts(C);
  EXPECT_EQ(readFile(path("patool-t.ace") + "/t/t.txt"), "42");
  EXPECT_TRUE(fs::is_directory(path("patool-t.ace") + "/t"));
  EXPECT_EQ(readFile(path("unarc-rs-license1.ace") + "/LICENSE").substr(0, kApacheStart.size()), kApacheStart);
  EXPECT_EQ(readFile(path("unarc-rs-license1.ace") + "/LICENSE"), readFile(path("unarc-rs-license2.ace") + "/LICENSE"));

  // 2012-08-04 13:46:52, local time of the packer.
  struct stat St{};
  ASSERT_EQ(::stat((path("patool-t.ace") + "/t/t.txt").c_str(), &St), 0);
  struct tm T{};
  const time_t M = St.st_mtime;
#if defined(_WIN32)
  localtime_s(&T, &M);
#else
  localtime_r(&M, &T);
#endif
  EXPECT_EQ((T.tm_year + 1900) * 10000 + (T.tm_mon + 1) * 100 + T.tm_mday, 20120804);
  EXPECT_EQ(T.tm_hour * 10000 + T.tm_min * 100 + T.tm_sec, 134652);
}

// Archives of our writer, kept as bytes: what the decoder must make of them
// is fixed here, so a change to the code the writer shares with the decoder
// (the SOUND and PIC models) or to what the decoder accepts cannot go
// unnoticed.
TEST_F(AceLibrary, KeptWriterArchivesExtractByteForByte) {
  const KeptArchive Cases[] = {
      // Length symbol 255: matches of 259, 258 and 257 bytes.
      {"writer-longest-matches.ace", "longest.bin", 10077, 0x06951CFAu},
      // SOUND in its four layouts and PIC with three planes.
      {"writer-sound-pic.ace", "signals.bin", 2383, 0x1CD25572u},
  };
  for (const auto& C : Cases) expectExtracts(C);
}

TEST_F(AceLibrary, ReadArchiveDataGivesTheMainHeader) {
  AceReadArchiveData D{};
  const std::string Path = acetest::fixture("patool-t.ace");
  ASSERT_EQ(acetest::library().readArchiveData(Path.c_str(), &D), ACE_SUCCESS);
  EXPECT_EQ(D.Archive.Flags, 0x9000u);
  EXPECT_EQ(D.Archive.VersionExtract, 20u);
  EXPECT_EQ(D.Archive.Host, 2u);
  EXPECT_EQ(D.Archive.TimeCreated, 0x41046F21u);
  WriteAll(path("plain.txt"), "no archive");
  EXPECT_EQ(acetest::library().readArchiveData(path("plain.txt").c_str(), &D), ACE_ERROR_NOT_ACE);
}

TEST_F(AceLibrary, ListAndTestWriteNothing) {
  Session L;
  ASSERT_EQ(L.list(acetest::fixture("patool-t.ace")), ACE_SUCCESS);
  EXPECT_EQ(L.entries(), (std::vector<std::string>{"t", "t\\t.txt"}));
  EXPECT_FALSE(L.saw("state 1072"));
  Session T;
  fs::create_directories(out());
  ASSERT_EQ(T.test(acetest::fixture("unarc-rs-license1.ace"), out()), ACE_SUCCESS);
  EXPECT_TRUE(T.saw("state 1072 op 2 LICENSE ok=1"));
  EXPECT_TRUE(fs::is_empty(out()));
}

struct RoundTrip {
  const char* Fault;
  std::vector<acew::Entry> Entries;
  acew::Options Options;
};

// Rows of a smooth picture with some noise, width bytes per row.
std::string Picture(size_t width, size_t rows, size_t planes) {
  std::string out;
  const std::string grain = acew::noise(width * rows, 9);
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < width; ++c)
      out += static_cast<char>((r * 3 + (c / planes) * 2 + (c % planes) * 40 + (grain[r * width + c] & 7)) & 0xFF);
  return out;
}

std::vector<RoundTrip> RoundTrips() {
  using acew::Entry;
  using acew::Mode;
  using acew::Segment;
  const std::string Text = acew::text(300000, 1);
  const std::string Noise = acew::noise(70000, 2);
  std::string Exe;  // calls and jumps among other bytes
  for (int i = 0; i < 4000; ++i) {
    Exe += acew::text(7, static_cast<unsigned>(i));
    Exe += static_cast<char>(i % 3 == 0 ? 0xE9 : 0xE8);
    Exe += std::string("\x10\x20\x00\x00", 4);
  }
  std::string Frames;  // 16-bit stereo-like records
  for (int i = 0; i < 20000; ++i) {
    const int v = static_cast<int>(3000 * __builtin_sin(i / 20.0));
    Frames += static_cast<char>(v & 0xFF);
    Frames += static_cast<char>(v >> 8);
  }
  acew::Options Solid;
  Solid.solid = true;
  acew::Options SmallDictionary;
  SmallDictionary.dictionaryBits = 10;
  return {
      {"stored entry", {Entry::file("a.txt", "hello stored", 0)}, {}},
      {"LZ77 text with long matches", {Entry::file("text.txt", Text)}, {}},
      {"LZ77 over incompressible bytes", {Entry::file("noise.bin", Noise)}, {}},
      {"LZ77 with a 1 KiB dictionary", {Entry::file("text.txt", Text.substr(0, 50000))}, SmallDictionary},
      {"blocked, LZ77 mode only", {Entry::blocked("b.txt", {Segment{Mode::Lz77, Text.substr(0, 90000)}})}, {}},
      {"blocked DELTA records of 2 and 4",
       {Entry::blocked("d.wav", {Segment{Mode::Delta, Frames, 2}, Segment{Mode::Delta, Frames.substr(0, 8000), 4}})},
       {}},
      {"blocked DELTA longer than one block (2^17)",
       {Entry::blocked("long.wav", {Segment{Mode::Delta, Frames + Frames + Frames + Frames, 4}})}, {}},
      {"blocked EXE with 32-bit calls", {Entry::blocked("a.exe", {Segment{Mode::Exe, Exe, 0, 1}})}, {}},
      {"blocked EXE with 16-bit calls", {Entry::blocked("a.com", {Segment{Mode::Exe, Exe, 0, 0}})}, {}},
      {"EXE block ending in an opcode carried over to the LZ77 block after it",
       {Entry::blocked("carry.exe", {Segment{Mode::Exe, Exe.substr(0, 3000) + "ab\xE8\x01\x02", 0, 1},
                                     Segment{Mode::Lz77, Text.substr(0, 100)}, Segment{Mode::Exe, Exe.substr(5, 500) + "\xE9", 0, 0},
                                     Segment{Mode::Lz77, "end"}})},
       {}},
      {"blocked modes switching back and forth",
       {Entry::blocked("mix.bin", {Segment{Mode::Lz77, Text.substr(0, 5000)}, Segment{Mode::Delta, Frames.substr(0, 4000), 2},
                                   Segment{Mode::Exe, Exe.substr(0, 9000) + "tail", 0, 1},
                                   Segment{Mode::Lz77, Text.substr(100, 7000)}})},
       {}},
      {"blocked SOUND in every channel layout, between LZ77 blocks",
       {Entry::blocked("s.wav", {Segment{Mode::Lz77, Text.substr(0, 3000)}, Segment{Mode::Sound8, Frames.substr(0, 9001)},
                                 Segment{Mode::Lz77, Text.substr(50, 2000)}, Segment{Mode::Sound16, Frames.substr(0, 12000)},
                                 Segment{Mode::Lz77, "x"}, Segment{Mode::Sound32A, Frames.substr(1, 8000)},
                                 Segment{Mode::Lz77, "yz"}, Segment{Mode::Sound32B, Frames.substr(3, 12000)}})},
       {}},
      {"blocked PIC with 1, 3 and 4 planes and every plane kind",
       {Entry::blocked("p.bmp", {Segment{Mode::Pic, Picture(61, 20, 1), 0, 0, 61, 1}, Segment{Mode::Lz77, "--"},
                                 Segment{Mode::Pic, Picture(90, 30, 3), 0, 0, 90, 3}, Segment{Mode::Lz77, "++"},
                                 Segment{Mode::Pic, Picture(64, 25, 4), 0, 0, 64, 4}})},
       {}},
      {"solid chain through stored and empty entries and a folder",
       {Entry::file("one.txt", Text.substr(0, 40000)), Entry::file("two.bin", Text.substr(20000, 30000), 0),
        Entry::folder("docs"), Entry::file("docs\\empty.txt", ""), Entry::file("docs\\three.txt", Text.substr(10000, 60000))},
       Solid},
      {"2 MiB entry, larger than the smallest window", {Entry::file("big.txt", acew::text(2 << 20, 5))}, {}},
  };
}

TEST_F(AceLibrary, WriterArchivesReadBackByteForByte) {
  int Index = 0;
  for (const RoundTrip& R : RoundTrips()) {
    SCOPED_TRACE(R.Fault);
    const std::string Base = path("rt" + std::to_string(Index++));
    const auto Volumes = acew::write(Base, R.Entries, R.Options);
    Session S;
    ASSERT_EQ(S.extract(Volumes[0], Base + "-out"), ACE_SUCCESS) << ::testing::PrintToString(S.events);
    for (const auto& E : R.Entries) {
      std::string Name = E.name;
      for (auto& C : Name)
        if (C == '\\') C = '/';
      if (E.directory) {
        EXPECT_TRUE(fs::is_directory(Base + "-out/" + Name));
      } else {
        EXPECT_EQ(readFile(Base + "-out/" + Name), acew::contentOf(E)) << Name;
      }
    }
  }
}

TEST_F(AceLibrary, SolidVolumeSetNeedsEveryVolumeInOrder) {
  acew::Options O;
  O.solid = true;
  O.volumeSize = 40000;
  O.upperCaseNames = true;
  const std::vector<acew::Entry> Entries = {acew::Entry::file("a.bin", acew::noise(60000, 3)),
                                            acew::Entry::file("b.txt", acew::text(200000, 4)),
                                            acew::Entry::file("c.bin", acew::noise(30000, 5))};
  const auto Volumes = acew::write(path("SET"), Entries, O);
  ASSERT_GE(Volumes.size(), 3u);
  // Volume names are matched without regard to letter case.
  fs::rename(Volumes[1], path("set.c00"));

  Session S;
  ASSERT_EQ(S.extract(Volumes[0], out()), ACE_SUCCESS) << ::testing::PrintToString(S.events);
  for (const auto& E : Entries) EXPECT_EQ(readFile(out() + "/" + E.name), E.data) << E.name;
  int Requests = 0;
  for (const auto& E : S.events) Requests += E == "request 801";
  EXPECT_EQ(Requests, static_cast<int>(Volumes.size()) - 1);

  // A missing volume: the archive error names it, the run fails, and the
  // file it interrupted is not left behind.
  fs::remove(Volumes.back());
  Session M;
  EXPECT_EQ(M.extract(Volumes[0], path("missing")), ACE_ERROR_OPEN_ARCHIVE);
  EXPECT_TRUE(M.saw("error 1 550 " + Volumes.back())) << ::testing::PrintToString(M.events);
  EXPECT_FALSE(fs::exists(path("missing/c.bin")));

  // Answering No to the next volume stops there.
  Session N;
  N.onRequest = [](AceRequestRecord& R) { return R.Code == ACE_REQUEST_NEXT_VOLUME ? ACE_ANSWER_NO : ACE_ANSWER_GO_ON; };
  EXPECT_NE(N.extract(Volumes[0], path("no")), ACE_SUCCESS);
  EXPECT_FALSE(fs::exists(path("no/b.txt")));
}

// Stored entries of 900 bytes in volumes of 1000: each volume holds one
// entry and ends between two entries, where no header says whether the set
// goes on.
std::vector<acew::Entry> OneEntryPerVolume(int count) {
  std::vector<acew::Entry> Entries;
  for (int i = 0; i < count; ++i) {
    Entries.push_back(acew::Entry::file(std::string(1, static_cast<char>('a' + i)) + ".bin",
                                        acew::noise(900, static_cast<unsigned>(40 + i)), 0));
  }
  return Entries;
}

acew::Options VolumesOf(size_t size, bool upperCase) {
  acew::Options O;
  O.volumeSize = size;
  O.upperCaseNames = upperCase;
  return O;
}

// A missing volume is an error that names it, never the end of the set,
// wherever the set was cut: inside an entry, or between two entries with
// later volumes still there.
TEST_F(AceLibrary, MissingVolumeIsAnErrorThatNamesIt) {
  const struct {
    const char* Fault;
    std::vector<acew::Entry> Entries;
    acew::Options Options;
    size_t Removed;  // index of the volume removed
  } Rows[] = {
      {"inside an entry", {acew::Entry::file("split.bin", acew::noise(5000, 30), 0)}, VolumesOf(1000, false), 2},
      {"inside an entry, upper-case names", {acew::Entry::file("split.bin", acew::noise(5000, 31), 0)},
       VolumesOf(1000, true), 3},
      {"between two entries, the next volume", OneEntryPerVolume(4), VolumesOf(1000, false), 1},
      {"between two entries, a later one", OneEntryPerVolume(5), VolumesOf(1000, true), 3},
  };
  int Index = 0;
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    const std::string Base = path("cut" + std::to_string(Index++));
    const auto Volumes = acew::write(Base, R.Entries, R.Options);
    ASSERT_GT(Volumes.size(), R.Removed + 1);
    fs::remove(Volumes[R.Removed]);
    Session S;
    EXPECT_EQ(S.extract(Volumes[0], Base + "-out"), ACE_ERROR_OPEN_ARCHIVE) << ::testing::PrintToString(S.events);
    EXPECT_TRUE(S.saw("error 1 550 " + Volumes[R.Removed])) << ::testing::PrintToString(S.events);
    EXPECT_FALSE(S.saw("error 1 550 " + Volumes[R.Removed + 1]));
  }
}

// A later volume given as the archive: the set is read from its first
// volume when that is there (every entry once: no volume read twice, no
// file asked about twice); without it the set is not the release, so
// nothing is listed, tested or written, the volume given is announced and
// error 550 names the first volume. Before, such a set "succeeded" with
// the given volume's entries on, or with none at all.
TEST_F(AceLibrary, ASetIsReadFromItsFirstVolumeOrNotAtAll) {
  const auto Entries = OneEntryPerVolume(8);
  std::vector<std::string> All;
  for (const auto& E : Entries) All.push_back(E.name);
  const struct {
    const char* Case;
    // Prepares the set in Folder; the archive to give, and the first
    // volume a failure names (empty: the set reads whole).
    std::function<std::pair<std::string, std::string>(const std::string& Folder)> Prepare;
  } Rows[] = {
      {"NAME.c00 with NAME.ace there",
       [&](const std::string& F) {
         const auto V = acew::write(F + "/lower", Entries, VolumesOf(1000, false));
         return std::make_pair(V[1], std::string());
       }},
      {"NAME.C05 with NAME.ACE there, found without regard to case",
       [&](const std::string& F) {
         const auto V = acew::write(F + "/UPPER", Entries, VolumesOf(1000, true));
         fs::rename(V[0], F + "/upper.ace");
         return std::make_pair(V[6], std::string());
       }},
      {"NAME.c00 without NAME.ace",
       [&](const std::string& F) {
         const auto V = acew::write(F + "/lower", Entries, VolumesOf(1000, false));
         fs::remove(V[0]);
         return std::make_pair(V[1], V[0]);
       }},
      {"NAME.C00 without NAME.ACE, the name in the given case",
       [&](const std::string& F) {
         const auto V = acew::write(F + "/UPPER", Entries, VolumesOf(1000, true));
         fs::remove(V[0]);
         return std::make_pair(V[1], F + "/UPPER.ACE");
       }},
      {"a later volume renamed NAME.ace, which is its own name",
       [&](const std::string& F) {
         const auto V = acew::write(F + "/lower", Entries, VolumesOf(1000, false));
         fs::rename(V[2], V[0]);
         return std::make_pair(V[0], V[0]);
       }},
      {"NAME.c00 beside a NAME.ace of its own set's later volume",
       [&](const std::string& F) {
         const auto V = acew::write(F + "/lower", Entries, VolumesOf(1000, false));
         // Removed first: MinGW's copy_file does not overwrite.
         fs::remove(V[0]);
         fs::copy_file(V[3], V[0]);
         return std::make_pair(V[1], V[0]);
       }},
      {"the real DOS set's .c00 with its .ace there",
       [&](const std::string&) { return std::make_pair(acetest::fixture("unarc-rs-multi.c00"), std::string()); }},
      {"the real DOS set's .c00 without its .ace",
       [&](const std::string& F) {
         for (const char* Tail : {".c00", ".c01"})
           fs::copy_file(acetest::fixture(std::string("unarc-rs-multi") + Tail), F + "/unarc-rs-multi" + Tail);
         return std::make_pair(F + "/unarc-rs-multi.c00", F + "/unarc-rs-multi.ace");
       }},
  };
  int Index = 0;
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Case);
    const std::string Folder = path("set" + std::to_string(Index++));
    fs::create_directories(Folder);
    const auto [Given, MissingFirst] = R.Prepare(Folder);
    const bool Real = Given.find("unarc-rs-multi") != std::string::npos;
    Session S;
    const int32_t Result = S.extract(Given, Folder + "-out");
    if (MissingFirst.empty()) {
      EXPECT_EQ(Result, ACE_SUCCESS) << ::testing::PrintToString(S.events);
      EXPECT_FALSE(S.saw("request 832"));
      if (Real) {
        EXPECT_EQ(S.entries(), std::vector<std::string>{"UNARC"});
        const std::string Data = readFile(Folder + "-out/UNARC");
        EXPECT_EQ(Data.size(), 4007168u);
        EXPECT_EQ(acew::aceCrc(Data), 0xF3259889u);
      } else {
        EXPECT_EQ(S.entries(), All);
        for (const auto& E : Entries) EXPECT_EQ(readFile(Folder + "-out/" + E.name), E.data) << E.name;
      }
      continue;
    }
    EXPECT_EQ(Result, ACE_ERROR_OPEN_ARCHIVE) << ::testing::PrintToString(S.events);
    EXPECT_TRUE(S.saw("state 1024 op 3 " + Given)) << ::testing::PrintToString(S.events);
    EXPECT_TRUE(S.saw("error 1 550 " + MissingFirst)) << ::testing::PrintToString(S.events);
    EXPECT_TRUE(S.entries().empty()) << ::testing::PrintToString(S.entries());
    EXPECT_TRUE(!fs::exists(Folder + "-out") || fs::is_empty(Folder + "-out"));
    // Listing and testing refuse it alike.
    Session L, T;
    EXPECT_EQ(L.list(Given), ACE_ERROR_OPEN_ARCHIVE);
    EXPECT_TRUE(L.entries().empty());
    EXPECT_EQ(T.test(Given), ACE_ERROR_OPEN_ARCHIVE);
    EXPECT_TRUE(T.saw("error 1 550 " + MissingFirst)) << ::testing::PrintToString(T.events);
  }
}

// Real archives give the pieces of a split file before the last a CRC of
// their own: only the last piece's CRC is the whole file's.
TEST_F(AceLibrary, SplitEntryIsCheckedAgainstItsLastPiece) {
  const struct {
    const char* Fault;
    bool LastPieceCrcWrong;
    int32_t Result;
  } Rows[] = {
      {"pieces with their own CRCs extract", false, ACE_SUCCESS},
      {"only the last piece's CRC wrong fails the check", true, ACE_CHECKSUM_FAILED},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    TScratchDir Work;
    acew::Options O = VolumesOf(4000, false);
    O.pieceCrcs = true;
    acew::Entry Split = acew::Entry::file("split.txt", acew::text(30000, 14) + acew::noise(9000, 15));
    Split.corruptCrc = R.LastPieceCrcWrong;
    const auto Volumes = acew::write(Work / "crc", {Split, acew::Entry::file("after.txt", "after")}, O);
    ASSERT_GE(Volumes.size(), 3u);
    Session S;
    EXPECT_EQ(S.extract(Volumes[0], Work / "out"), R.Result) << ::testing::PrintToString(S.events);
    EXPECT_TRUE(S.saw(std::string("state 1072 op 3 split.txt ok=") + (R.LastPieceCrcWrong ? "0" : "1")));
    EXPECT_EQ(fs::exists(Work / "out/split.txt"), !R.LastPieceCrcWrong);
    if (!R.LastPieceCrcWrong) {
      EXPECT_EQ(readFile(Work / "out/split.txt"), Split.data);
    }
    EXPECT_EQ(readFile(Work / "out/after.txt"), "after");
  }
}

// In a solid archive an entry left out still feeds the history the later
// entries are decoded from.
TEST_F(AceLibrary, SolidEntryLeftOutStillFeedsTheHistory) {
  const std::string Text = acew::text(120000, 16);
  acew::Options Solid;
  Solid.solid = true;
  const std::vector<acew::Entry> Entries = {
      acew::Entry::file("first.txt", Text.substr(0, 60000)),
      acew::Entry::file("second.txt", Text.substr(1000, 50000) + acew::noise(3000, 17)),
      acew::Entry::blocked("third.txt", {acew::Segment{acew::Mode::Lz77, Text.substr(30000, 60000)}}),
  };
  const auto Volumes = acew::write(path("solid"), Entries, Solid);
  const struct {
    const char* Answer;
    bool OldFirstFile;  // the first entry's file is there already
    std::function<int32_t(AceRequestRecord&)> OnRequest;
    std::function<int32_t(AceStateRecord&)> OnState;
  } Rows[] = {
      {"overwrite of the first entry refused", true,
       [](AceRequestRecord& R) { return R.Code == ACE_REQUEST_OVERWRITE ? ACE_ANSWER_NO : ACE_ANSWER_GO_ON; }, nullptr},
      {"first entry skipped at its announcement", false, nullptr,
       [](AceStateRecord& R) {
         return R.Code == ACE_STATE_ENTRY && std::string(R.File->Name) == "first.txt" ? ACE_ANSWER_NO : ACE_ANSWER_GO_ON;
       }},
  };
  int Index = 0;
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Answer);
    const std::string Out = path("solid-out" + std::to_string(Index++));
    fs::create_directories(Out);
    if (R.OldFirstFile) WriteAll(Out + "/first.txt", "old");
    Session S;
    S.onRequest = R.OnRequest;
    S.onState = R.OnState;
    EXPECT_EQ(S.extract(Volumes[0], Out), ACE_SUCCESS) << ::testing::PrintToString(S.events);
    EXPECT_EQ(fs::exists(Out + "/first.txt"), R.OldFirstFile);
    if (R.OldFirstFile) {
      EXPECT_EQ(readFile(Out + "/first.txt"), "old");
    }
    for (size_t i = 1; i < Entries.size(); ++i)
      EXPECT_TRUE(readFile(Out + "/" + Entries[i].name) == acew::contentOf(Entries[i])) << Entries[i].name;
  }
}

// The cipher's blocks and the bit stream run straight across volumes.
TEST_F(AceLibrary, EncryptedEntrySplitAcrossVolumes) {
  acew::Options O;
  O.volumeSize = 3001;
  acew::Entry Secret = acew::Entry::file("split.bin", acew::noise(20000, 12) + acew::text(20000, 13));
  Secret.password = "split";
  const auto Volumes = acew::write(path("split"), {Secret}, O);
  ASSERT_GE(Volumes.size(), 5u);
  Session S;
  S.password = "split";
  ASSERT_EQ(S.extract(Volumes[0], out()), ACE_SUCCESS) << ::testing::PrintToString(S.events);
  EXPECT_TRUE(readFile(out() + "/split.bin") == Secret.data);
}

TEST_F(AceLibrary, EncryptedEntriesNeedTheRightPassword) {
  acew::Entry Stored = acew::Entry::file("stored.txt", "secret stored text", 0);
  Stored.password = "swordfish";
  acew::Entry Packed = acew::Entry::file("packed.txt", acew::text(50000, 6));
  Packed.password = "swordfish";
  const auto Volumes = acew::write(path("enc"), {Stored, Packed}, {});

  Session Right;
  Right.password = "swordfish";
  ASSERT_EQ(Right.extract(Volumes[0], path("right")), ACE_SUCCESS) << ::testing::PrintToString(Right.events);
  EXPECT_EQ(readFile(path("right/stored.txt")), Stored.data);
  EXPECT_EQ(readFile(path("right/packed.txt")), Packed.data);
  EXPECT_TRUE(Right.saw("request 835 packed.txt"));

  // The password may come from the request instead.
  Session Asked;
  static const char kGiven[] = "swordfish";
  Asked.onRequest = [](AceRequestRecord& R) {
    if (R.Code == ACE_REQUEST_PASSWORD) R.Global->DecryptPassword = kGiven;
    return ACE_ANSWER_GO_ON;
  };
  ASSERT_EQ(Asked.extract(Volumes[0], path("asked")), ACE_SUCCESS);
  EXPECT_EQ(readFile(path("asked/packed.txt")), Packed.data);

  Session Wrong;
  Wrong.password = "guess";
  EXPECT_NE(Wrong.extract(Volumes[0], path("wrong")), ACE_SUCCESS);
  EXPECT_FALSE(fs::exists(path("wrong/stored.txt")));
  EXPECT_FALSE(fs::exists(path("wrong/packed.txt")));

  Session Declined;
  Declined.onRequest = [](AceRequestRecord& R) { return R.Code == ACE_REQUEST_PASSWORD ? ACE_ANSWER_NO : ACE_ANSWER_GO_ON; };
  EXPECT_EQ(Declined.extract(Volumes[0], path("declined")), ACE_SUCCESS);
  EXPECT_FALSE(fs::exists(path("declined/packed.txt")));
}

TEST_F(AceLibrary, CrcFailureIsReportedAndLeavesNoFile) {
  acew::Entry Bad = acew::Entry::file("bad.txt", acew::text(5000, 7));
  Bad.corruptCrc = true;
  const auto Volumes = acew::write(path("crc"), {Bad, acew::Entry::file("good.txt", "fine")}, {});
  Session S;
  EXPECT_EQ(S.extract(Volumes[0], out()), ACE_CHECKSUM_FAILED);
  EXPECT_TRUE(S.saw("state 1072 op 3 bad.txt ok=0"));
  EXPECT_FALSE(fs::exists(out() + "/bad.txt"));
  EXPECT_EQ(readFile(out() + "/good.txt"), "fine");
  EXPECT_EQ(fs::directory_iterator(out()) == fs::directory_iterator(), false);
  for (const auto& E : fs::directory_iterator(out())) EXPECT_EQ(E.path().filename(), "good.txt");
}

// "Whole" (checksum state, flag 1) means the file is there under its name:
// a caller counting installed files, or printing a line for each, counts
// only what is there, and a cancel answered to that report keeps it.
TEST_F(AceLibrary, AFileReportedWholeIsInPlaceAndACancelThenKeepsIt) {
  const auto Volumes =
      acew::write(path("whole"), {acew::Entry::file("a.txt", acew::text(5000, 9)), acew::Entry::file("b.txt", "bee")}, {});
  Session S;
  std::vector<std::string> InPlace;
  S.onState = [&](AceStateRecord& R) {
    if (R.Kind != ACE_KIND_CHECKSUM || R.Detail.ChecksumOk == 0) return ACE_ANSWER_GO_ON;
    if (fs::exists(out() + "/" + R.File->Name)) InPlace.push_back(R.File->Name);
    return ACE_ANSWER_CANCEL;
  };
  EXPECT_EQ(S.extract(Volumes[0], out()), ACE_CANCELLED);
  EXPECT_EQ(InPlace, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(readFile(out() + "/a.txt"), acew::text(5000, 9));
  EXPECT_FALSE(fs::exists(out() + "/b.txt"));
}

TEST_F(AceLibrary, AnswersAreHonoured) {
  const auto Volumes = acew::write(path("ans"), {acew::Entry::file("a.txt", acew::text(3 << 20, 8)),
                                                 acew::Entry::file("b.txt", "bee")}, {});
  // Cancel at an entry: nothing more is written.
  Session Cancel;
  Cancel.onState = [](AceStateRecord& R) { return R.Code == ACE_STATE_ENTRY ? ACE_ANSWER_CANCEL : ACE_ANSWER_GO_ON; };
  EXPECT_EQ(Cancel.extract(Volumes[0], path("c1")), ACE_CANCELLED);
  EXPECT_FALSE(fs::exists(path("c1/a.txt")));

  // Cancel during an entry's progress: the half-written file is removed.
  Session Midway;
  Midway.onState = [](AceStateRecord& R) {
    return R.Code == ACE_STATE_PROGRESS && R.Detail.Progress->FileProcessed < R.Detail.Progress->FileSize
               ? ACE_ANSWER_CANCEL
               : ACE_ANSWER_GO_ON;
  };
  EXPECT_EQ(Midway.extract(Volumes[0], path("c2")), ACE_CANCELLED);
  EXPECT_TRUE(!fs::exists(path("c2")) || fs::is_empty(path("c2")));

  // Skip (1) at the entry's state leaves it out; 832 answered No keeps
  // the old file.
  Session Skip;
  Skip.onState = [](AceStateRecord& R) {
    return R.Code == ACE_STATE_ENTRY && std::string(R.File->Name) == "a.txt" ? ACE_ANSWER_NO : ACE_ANSWER_GO_ON;
  };
  EXPECT_EQ(Skip.extract(Volumes[0], path("s")), ACE_SUCCESS);
  EXPECT_FALSE(fs::exists(path("s/a.txt")));
  WriteAll(path("s/b.txt"), "old");
  Session Keep;
  Keep.onRequest = [](AceRequestRecord& R) { return R.Code == ACE_REQUEST_OVERWRITE ? ACE_ANSWER_NO : ACE_ANSWER_GO_ON; };
  Keep.onState = Skip.onState;
  EXPECT_EQ(Keep.extract(Volumes[0], path("s")), ACE_SUCCESS);
  EXPECT_TRUE(Keep.saw("request 832 b.txt"));
  EXPECT_EQ(readFile(path("s/b.txt")), "old");

  // Progress carries the run's and the entry's counts.
  Session P;
  uint64_t LastTotal = 0, RunSize = 0;
  P.onState = [&](AceStateRecord& R) {
    if (R.Code == ACE_STATE_PROGRESS) {
      LastTotal = R.Detail.Progress->TotalProcessed;
      RunSize = R.Detail.Progress->TotalSize;
    }
    return ACE_ANSWER_GO_ON;
  };
  EXPECT_EQ(P.test(Volumes[0]), ACE_SUCCESS);
  EXPECT_EQ(LastTotal, (3u << 20) + 3u);
  EXPECT_EQ(RunSize, (3u << 20) + 3u);
}

}  // namespace

namespace {

// The writer's entry headers are byte for byte those of a real archive made
// by the original packer (a folder and a stored file of a solid archive).
TEST(AceWriter, EntryHeadersMatchARealArchive) {
  TScratchDir Work;
  acew::Entry Folder = acew::Entry::folder("t");
  Folder.time = 0x41046D92u;
  acew::Entry File = acew::Entry::file("t\\t.txt", "42", 0);
  acew::Options Solid;
  Solid.solid = true;
  const auto Ours = readFile(acew::write(Work / "t", {Folder, File}, Solid)[0]);
  const auto Real = readFile(acetest::fixture("patool-t.ace"));
  constexpr size_t kRealEntries = 0x35;  // after its main header (which has an advert)
  const size_t OurEntries = 4 + static_cast<unsigned char>(Ours[2]);
  EXPECT_EQ(Ours.substr(OurEntries), Real.substr(kRealEntries));
}

}  // namespace

namespace {

// DOS packers store names in the OEM code page: they arrive as UTF-8.
TEST(AceNames, CodePage437BecomesUtf8) {
  TScratchDir Work;
  const auto Volumes = acew::write(Work / "dos", {acew::Entry::file("M\x81LLER\\\x9B" "5.TXT", "dos")}, {});
  Session S;
  ASSERT_EQ(S.extract(Volumes[0], Work / "out"), ACE_SUCCESS);
  EXPECT_EQ(S.entries(), (std::vector<std::string>{"M\xC3\xBCLLER\\\xC2\xA2" "5.TXT"}));
  EXPECT_EQ(readFile(Work / "out/M\xC3\xBCLLER/\xC2\xA2" "5.TXT"), "dos");
}

}  // namespace

namespace {

// A self-extracting archive: the main header follows a program.
TEST(AceArchive, MainHeaderIsFoundAfterAPrefix) {
  TScratchDir Work;
  WriteAll(Work / "sfx.exe", "MZ" + std::string(5000, '\x90') + "**ACE**" + readFile(acetest::fixture("patool-t.ace")));
  Session S;
  ASSERT_EQ(S.extract(Work / "sfx.exe", Work / "out"), ACE_SUCCESS);
  EXPECT_EQ(readFile(Work / "out/t/t.txt"), "42");
}

}  // namespace
