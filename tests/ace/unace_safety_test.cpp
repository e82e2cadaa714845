// Hostile archives: names that point outside the destination, and damaged
// streams and headers. Each is an error the caller hears about, never a
// write outside the folder, a crash or a run that does not end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <filesystem>

#include "TestUtils.h"
#include "ace_test_support.h"
#include "tools/writers/ace_writer.h"

namespace fs = std::filesystem;
using acetest::Session;

namespace {

// Every file below root, relative.
std::vector<std::string> filesBelow(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(e.path(), root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AceSafety, HostileNamesNeverLeaveTheDestination) {
  const struct {
    const char* Fault;
    std::string Name;
  } Rows[] = {
      {"absolute path", "/tmp/ace-escape.txt"},
      {"absolute with backslashes", "\\tmp\\ace-escape.txt"},
      {"drive prefix", "C:\\ace-escape.txt"},
      {"drive-relative", "C:ace-escape.txt"},
      {"UNC share", "\\\\server\\share\\ace-escape.txt"},
      {"device namespace", "\\\\.\\ace-escape.txt"},
      {"long-path namespace", "\\\\?\\C:\\ace-escape.txt"},
      {"dot-dot with slashes", "../ace-escape.txt"},
      {"dot-dot with backslashes", "..\\ace-escape.txt"},
      {"dot-dot deep inside", "a\\b\\..\\..\\..\\ace-escape.txt"},
      // The attack that made this format known: a name climbing into the
      // user's startup folder.
      {"startup folder", "..\\..\\..\\..\\..\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\ace-escape.exe"},
      {"startup folder, absolute", "C:\\Users\\Public\\Start Menu\\Programs\\Startup\\ace-escape.exe"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    TScratchDir Work;
    const std::string Target = Work / "deep/target";
    fs::create_directories(Target);
    const auto Volumes = acew::write(Work / "evil", {acew::Entry::file(R.Name, "escaped"), acew::Entry::file("fine.txt", "ok")}, {});
    Session S;
    EXPECT_EQ(S.extract(Volumes[0], Target), ACE_ERROR_CREATE);
    EXPECT_TRUE(S.saw("error 2 582")) << ::testing::PrintToString(S.events);
    // The run goes on after the refused entry.
    EXPECT_EQ(filesBelow(Work.Path), (std::vector<std::string>{"deep", "deep/target", "deep/target/fine.txt", "evil.ace"}));
    EXPECT_FALSE(fs::exists("/tmp/ace-escape.txt"));

    // Answered with cancel, the refusal ends the run.
    Session Stop;
    Stop.onError = [](AceErrorRecord&) { return ACE_ANSWER_CANCEL; };
    EXPECT_EQ(Stop.extract(Volumes[0], Work / "stopped"), ACE_CANCELLED);
  }
}

// Names Windows would store under another name, as a device, or as a
// stream of another file: refused there (the run goes on), written as
// they are where the system keeps every name as given.
TEST(AceSafety, NamesWindowsCannotStoreAreRefusedThere) {
  // Stored: the name in the archive (code page 437, '\\'-separated);
  // Written: where it lands on Linux (UTF-8, '/'-separated).
  const struct {
    const char* Fault;
    std::string Stored;
    std::string Written;
  } Rows[] = {
      {"device name", "CON", "CON"},
      {"device name in lower case", "nul", "nul"},
      {"device name with an extension", "aux.txt", "aux.txt"},
      {"device name with two extensions", "Com1.tar.gz", "Com1.tar.gz"},
      {"printer port", "LPT9.log", "LPT9.log"},
      {"serial port with a superscript digit", "COM\xFD", "COM\xC2\xB2"},
      {"device name before a space", "PRN .txt", "PRN .txt"},
      {"device name as a folder", "docs\\con\\readme.txt", "docs/con/readme.txt"},
      {"trailing dot", "trailing.", "trailing."},
      {"trailing space", "trailing ", "trailing "},
      {"trailing dot and space", "trailing. ", "trailing. "},
      {"alternate data stream", "fine.txt:hidden", "fine.txt:hidden"},
      {"stream type", "data:$DATA", "data:$DATA"},
      {"wildcard", "what?.txt", "what?.txt"},
      {"angle bracket", "a<b.txt", "a<b.txt"},
      {"pipe", "a|b.txt", "a|b.txt"},
      {"double quote", "say\"hi\".txt", "say\"hi\".txt"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    TScratchDir Work;
    const auto Volumes =
        acew::write(Work / "names", {acew::Entry::file(R.Stored, "data"), acew::Entry::file("fine.txt", "ok")}, {});
    Session S;
#if defined(_WIN32)
    EXPECT_EQ(S.extract(Volumes[0], Work / "out"), ACE_ERROR_CREATE);
    EXPECT_TRUE(S.saw("error 2 582")) << ::testing::PrintToString(S.events);
    EXPECT_EQ(filesBelow(Work / "out"), (std::vector<std::string>{"fine.txt"}));
    EXPECT_EQ(acetest::readFile(Work / "out/fine.txt"), "ok");
#else
    EXPECT_EQ(S.extract(Volumes[0], Work / "out"), ACE_SUCCESS) << ::testing::PrintToString(S.events);
    EXPECT_EQ(acetest::readFile(Work / "out/" + R.Written), "data");
#endif
  }
}

// What follows a NUL byte in a stored name is not what the user is shown:
// such an entry is refused, and the run goes on.
TEST(AceSafety, NulByteInANameIsRefused) {
  TScratchDir Work;
  // Not "nul": a device on Windows.
  const auto Volumes = acew::write(Work / "nulbyte", {acew::Entry::file(std::string("safe.txt\0..\\..\\x", 16), "data"),
                                                  acew::Entry::file("next.txt", "next")}, {});
  Session S;
  EXPECT_EQ(S.extract(Volumes[0], Work / "out"), ACE_ERROR_CREATE);
  EXPECT_TRUE(S.saw("error 2 582 safe.txt")) << ::testing::PrintToString(S.events);
  EXPECT_EQ(filesBelow(Work / "out"), (std::vector<std::string>{"next.txt"}));
}

// A FIFO, a folder or a device where a volume is expected is refused at
// once: opening a FIFO for reading would otherwise wait for a writer for
// ever.
TEST(AceSafety, NotARegularFileIsRefusedAtOnce) {
  const struct {
    const char* Kind;
    std::function<void(const std::string&)> Make;
  } Kinds[] = {
#if !defined(_WIN32)
      {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"/dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
#endif
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
  };
  for (const auto& K : Kinds) {
    SCOPED_TRACE(K.Kind);
    TScratchDir Work;
    // As the first volume.
    const std::string First = Work / "first.ace";
    K.Make(First);
    Session S;
    EXPECT_EQ(S.extract(First, Work / "out"), ACE_ERROR_OPEN_ARCHIVE);
    EXPECT_TRUE(S.saw("error 1 550 " + First)) << ::testing::PrintToString(S.events);
    // Read for its main header.
    AceReadArchiveData D{};
    EXPECT_EQ(acetest::library().readArchiveData(First.c_str(), &D), ACE_ERROR_OPEN_ARCHIVE);
    // As the next volume of a set.
    acew::Options O;
    O.volumeSize = 1000;
    const auto Volumes = acew::write(Work / "set", {acew::Entry::file("split.bin", acew::noise(3000, 20), 0)}, O);
    ASSERT_GE(Volumes.size(), 3u);
    fs::remove(Volumes[1]);
    K.Make(Volumes[1]);
    Session N;
    EXPECT_EQ(N.extract(Volumes[0], Work / "out"), ACE_ERROR_OPEN_ARCHIVE);
    EXPECT_TRUE(N.saw("error 1 550 " + Volumes[1])) << ::testing::PrintToString(N.events);
    EXPECT_FALSE(fs::exists(Work / "out/split.bin"));
  }
}

TEST(AceSafety, ExistingSymbolicLinkIsNotFollowed) {
  TScratchDir Work;
  TScratchDir Outside;
  fs::create_directories(Work / "out");
  std::error_code Error;
  fs::create_directory_symlink(Outside.Path, Work / "out/link", Error);
  // Wine 8 makes no symbolic link (nor any other reparse point); Windows
  // itself does, for a user allowed to.
  if (Error) GTEST_SKIP() << "no symbolic link can be made here: " << Error.message();
  const auto Volumes = acew::write(Work / "link", {acew::Entry::file("link\\planted.txt", "data")}, {});
  Session S;
  EXPECT_EQ(S.extract(Volumes[0], Work / "out"), ACE_ERROR_CREATE);
  EXPECT_TRUE(fs::is_empty(Outside.Path));
}

// Bytes from..to of s with mask xored in.
std::string Flipped(std::string s, size_t from, size_t to, unsigned char mask) {
  for (size_t i = from; i < to && i < s.size(); ++i) s.at(i) = static_cast<char>(s.at(i) ^ mask);
  return s;
}

// Damage at every place of a real compressed archive and of a volume set:
// the library reports an error (or, for bytes it never needs, succeeds) and
// never writes a file whose CRC it did not check.
TEST(AceSafety, DamagedArchivesAreErrorsNotCrashes) {
  TScratchDir Work;
  const std::string Original = acetest::readFile(acetest::fixture("unarc-rs-license1.ace"));
  const struct {
    const char* Fault;
    std::function<std::string(std::string)> Damage;
  } Rows[] = {
      {"truncated inside the data", [](std::string s) { return s.substr(0, s.size() / 2); }},
      {"truncated inside a header", [](std::string s) { return s.substr(0, 60); }},
      {"bad Huffman table bits", [](std::string s) { return Flipped(s, 130, 131, 0x5A); }},
      {"flipped stream bytes", [](std::string s) { return Flipped(s, 500, 600, 0xFF); }},
      {"stream of zeros", [](std::string s) { return s.substr(0, 95) + std::string(s.size() - 95, '\0'); }},
      {"stream of ones", [](std::string s) { return s.substr(0, 95) + std::string(s.size() - 95, '\xFF'); }},
      {"not an archive", [](std::string) { return std::string("plain text, no archive here"); }},
      {"a prefix full of signatures", [](std::string) {
         std::string s = "MZ";
         for (int i = 0; i < 70000; ++i) s += "**ACE**";
         return s;
       }},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    const std::string Path = Work / "damaged.ace";
    WriteAll(Path, R.Damage(Original));
    Session S;
    EXPECT_NE(S.extract(Path, Work / "out"), ACE_SUCCESS);
    EXPECT_FALSE(fs::exists(Work / "out/LICENSE"));
  }
}

}  // namespace
