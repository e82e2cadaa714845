// The file layer's guarantees (common/file_system.h), checked the same way
// on both of its sides: the Linux build runs these natively, the Windows
// build under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "TestUtils.h"
#include "common/file_system.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const std::string& Path) {
  std::ifstream In(fs::path(reinterpret_cast<const char8_t*>(Path.c_str())), std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

TEST(FileSystem, BytesGoOutAndComeBackAsTheyAre) {
  TScratchDir Work;
  const files::File Folder = files::openFolder(Work.Path);
  ASSERT_TRUE(Folder.isOpen());
  // Line ends and a ^Z are data, never text to translate.
  const std::string Bytes = std::string("a\nb\r\nc\x1A\0d", 10);
  {
    files::File Out = files::createChildFile(Folder, "data.bin", 0600);
    ASSERT_TRUE(Out.isOpen());
    ASSERT_TRUE(files::writeAll(Out, Bytes.data(), Bytes.size()));
    ASSERT_TRUE(Out.close());
  }
  EXPECT_EQ(Contents(Work / "data.bin"), Bytes);
  uint64_t Size = 0;
  const files::File In = files::openRegularFile(Work / "data.bin", &Size);
  ASSERT_TRUE(In.isOpen());
  EXPECT_EQ(Size, Bytes.size());
  char Got[16] = {};
  EXPECT_EQ(files::readAt(In, 2, Got, sizeof Got), 8);
  EXPECT_EQ(std::string(Got, 8), Bytes.substr(2));
  // readAt leaves the position where it was.
  EXPECT_EQ(files::readNext(In, Got, 3), 3);
  EXPECT_EQ(std::string(Got, 3), "a\nb");
  EXPECT_EQ(files::seek(In, 0, files::From::Current), 3);
  EXPECT_EQ(files::readAt(In, 0, Got, 1), 1);
  EXPECT_EQ(files::seek(In, 0, files::From::Current), 3);
  EXPECT_EQ(files::readAt(In, 100, Got, 4), 0);
}

// Offsets past 4 GiB (a sparse file: nothing of the gap is written).
TEST(FileSystem, OffsetsAreSixtyFourBits) {
  TScratchDir Work;
  const files::File Folder = files::openFolder(Work.Path);
  constexpr int64_t kFar = (int64_t{5} << 30) + 7;
  {
    files::File Out = files::createChildFile(Folder, "far.bin", 0600);
    ASSERT_TRUE(Out.isOpen());
    ASSERT_EQ(files::seek(Out, kFar, files::From::Start), kFar);
    ASSERT_TRUE(files::writeAll(Out, "!", 1));
  }
  uint64_t Size = 0;
  const files::File In = files::openRegularFile(Work / "far.bin", &Size);
  ASSERT_TRUE(In.isOpen());
  EXPECT_EQ(Size, static_cast<uint64_t>(kFar) + 1);
  char Got = 0;
  EXPECT_EQ(files::readAt(In, static_cast<uint64_t>(kFar), &Got, 1), 1);
  EXPECT_EQ(Got, '!');
  EXPECT_EQ(files::sizeOf(In), static_cast<uint64_t>(kFar) + 1);
}

TEST(FileSystem, ChildrenOfAnOpenFolder) {
  TScratchDir Work;
  const files::File Folder = files::openFolder(Work.Path);
  ASSERT_TRUE(Folder.isOpen());
  EXPECT_EQ(files::childKind(Folder, "none"), files::Kind::Missing);

  // A new file is new: an existing name is never opened again.
  ASSERT_TRUE(files::createChildFile(Folder, "a.txt", 0600).isOpen());
  files::Outcome Why = files::Outcome::Done;
  EXPECT_FALSE(files::createChildFile(Folder, "a.txt", 0600, &Why).isOpen());
  EXPECT_EQ(Why, files::Outcome::Exists);
  EXPECT_EQ(files::childKind(Folder, "a.txt"), files::Kind::Regular);

  EXPECT_EQ(files::makeChildFolder(Folder, "sub", 0700), files::Outcome::Done);
  EXPECT_EQ(files::makeChildFolder(Folder, "sub", 0700), files::Outcome::Exists);
  EXPECT_EQ(files::childKind(Folder, "sub"), files::Kind::Folder);
  files::File Sub = files::openChildFolder(Folder, "sub", &Why);
  ASSERT_TRUE(Sub.isOpen());
  EXPECT_EQ(Why, files::Outcome::Done);
  // A file where a folder is wanted, and a name that is not there.
  EXPECT_FALSE(files::openChildFolder(Folder, "a.txt", &Why).isOpen());
  EXPECT_EQ(Why, files::Outcome::Failed);
  EXPECT_FALSE(files::openChildFolder(Folder, "none", &Why).isOpen());
  EXPECT_EQ(Why, files::Outcome::Missing);

  // The open folder is the one acted in, under its own name or not.
  {
    files::File B = files::createChildFile(Sub, "b.txt", 0600);
    ASSERT_TRUE(files::writeAll(B, "new", 3));
  }
  {
    files::File Old = files::createChildFile(Sub, "old.txt", 0600);
    ASSERT_TRUE(files::writeAll(Old, "old", 3));
  }
  EXPECT_EQ(files::childKind(Folder, "sub/b.txt"), files::Kind::Regular);
  // Renaming puts the file in place of what is there.
  EXPECT_TRUE(files::renameChild(Sub, "b.txt", "old.txt"));
  EXPECT_EQ(files::childKind(Sub, "b.txt"), files::Kind::Missing);
  EXPECT_EQ(Contents(Work / "sub/old.txt"), "new");
  EXPECT_TRUE(files::removeChild(Sub, "old.txt"));
  EXPECT_EQ(files::childKind(Sub, "old.txt"), files::Kind::Missing);
  EXPECT_FALSE(files::removeChild(Sub, "old.txt"));

  // A read-only file: written, kept read-only, still removable by us.
  {
    files::File R = files::createChildFile(Sub, "ro.txt", 0600);
    ASSERT_TRUE(files::writeAll(R, "r", 1));
    files::setModeAndTime(R, 0444, true, 1344088012, 0);
  }
  const fs::file_status Status = fs::status(Work / "sub/ro.txt");
  EXPECT_EQ(Status.permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                fs::last_write_time(Work / "sub/ro.txt").time_since_epoch() -
                fs::file_time_type::clock::now().time_since_epoch() +
                std::chrono::system_clock::now().time_since_epoch())
                    .count() /
                100,
            1344088012 / 100);
  EXPECT_TRUE(files::removeChild(Sub, "ro.txt"));
}

// A link at a child's name is itself, never the way to what it names.
TEST(FileSystem, LinksAreNeverFollowedBelowAnOpenFolder) {
  TScratchDir Work;
  TScratchDir Outside;
  std::error_code Error;
  fs::create_directory_symlink(Outside.Path, Work / "link", Error);
  // Wine 8 makes no symbolic link (nor any other reparse point).
  if (Error) GTEST_SKIP() << "no symbolic link can be made here: " << Error.message();
  const files::File Folder = files::openFolder(Work.Path);
  EXPECT_EQ(files::childKind(Folder, "link"), files::Kind::Link);
  files::Outcome Why = files::Outcome::Done;
  EXPECT_FALSE(files::openChildFolder(Folder, "link", &Why).isOpen());
  EXPECT_EQ(Why, files::Outcome::Failed);
  EXPECT_FALSE(files::createChildFile(Folder, "link", 0600).isOpen());
  // Renaming over a link replaces the link, not what it names.
  ASSERT_TRUE(files::createChildFile(Folder, "new", 0600).isOpen());
  EXPECT_TRUE(files::renameChild(Folder, "new", "link"));
  EXPECT_EQ(files::childKind(Folder, "link"), files::Kind::Regular);
  EXPECT_TRUE(fs::is_empty(Outside.Path));
}

TEST(FileSystem, ReadingRefusesWhatIsNoRegularFile) {
  TScratchDir Work;
  fs::create_directory(Work / "folder");
  EXPECT_FALSE(files::openRegularFile(Work / "folder").isOpen());
  EXPECT_FALSE(files::openRegularFile(Work / "missing").isOpen());
  EXPECT_FALSE(files::isRegularFile(Work / "folder"));
  EXPECT_TRUE(files::exists(Work / "folder"));
  EXPECT_FALSE(files::exists(Work / "missing"));
  EXPECT_FALSE(files::openFolder(Work / "missing").isOpen());
  EXPECT_TRUE(files::makeFolders(Work / "x/y/z"));
  EXPECT_TRUE(fs::is_directory(Work / "x/y/z"));
  WriteAll(Work / "file", "f");
  EXPECT_FALSE(files::makeFolders(Work / "file"));
  EXPECT_FALSE(files::openFolder(Work / "file").isOpen());
}

TEST(FileSystem, NamesThatAreStoredAsGiven) {
  // The names every system keeps as they are.
  for (const char* Name : {"readme.txt", "a b", ".hidden", "conf", "icon.d", "console", "COM10", "LPT", "na\xC3\xAFve"})
    EXPECT_TRUE(files::storableName(Name)) << Name;
  // The names Windows takes for something else: refused there, stored as
  // given elsewhere.
  const bool Windows =
#if defined(_WIN32)
      true;
#else
      false;
#endif
  for (const char* Name : {"CON", "con", "Aux.txt", "nul.tar.gz", "PRN ", "COM1", "lpt9.log", "COM\xC2\xB9", "CONIN$",
                           "trailing.", "trailing ", "a:b", "file.txt:stream", "what?", "a*b", "a<b", "a>b", "a|b",
                           "say\"hi\"", "bell\x07"})
    EXPECT_EQ(files::storableName(Name), !Windows) << Name;
}

#if defined(_WIN32)
// A path the caller chose is in the system code page, as Windows programs
// pass paths through 8-bit interfaces; a name below a folder is UTF-8.
TEST(FileSystem, CallersPathsAreInTheSystemCodePage) {
  if (::GetACP() != 1252) GTEST_SKIP() << "the system code page is " << ::GetACP() << ", not 1252";
  TScratchDir Work;
  const std::string Ansi = Work / "caf\xE9";  // é in code page 1252
  ASSERT_TRUE(::CreateDirectoryA(Ansi.c_str(), nullptr));
  EXPECT_TRUE(files::openFolder(Ansi).isOpen());
  EXPECT_TRUE(files::exists(Ansi));
  EXPECT_EQ(files::childNameOf(Ansi), "caf\xC3\xA9");
  const files::File Folder = files::openFolder(Work.Path);
  EXPECT_EQ(files::childKind(Folder, "caf\xC3\xA9"), files::Kind::Folder);
  bool Listed = false;
  files::forEachName(Work.Path, [&](const char* Name) { return !(Listed = std::string(Name) == "caf\xE9"); });
  EXPECT_TRUE(Listed);
}
#endif

TEST(FileSystem, TheFolderOfAPath) {
  EXPECT_EQ(files::parentOf("name"), ".");
  EXPECT_EQ(files::parentOf("/name"), "/");
  EXPECT_EQ(files::parentOf("a/b/name"), "a/b");
#if defined(_WIN32)
  EXPECT_EQ(files::parentOf("C:\\name"), "C:\\");
  EXPECT_EQ(files::parentOf("C:\\a\\name"), "C:\\a");
  EXPECT_EQ(files::parentOf("a\\b/name"), "a\\b");
#else
  EXPECT_EQ(files::parentOf("a\\b"), ".");
#endif
}

}  // namespace
