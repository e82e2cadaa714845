/*
 * Checks path splitting, file name lookup, folder creation, the test for a private folder and the
 * choice of the temporary folder. Apart from the plain string cases, the tests run on real files
 * and folders, each in scratch folders of its own. The last test works through environment
 * variables, which the whole process shares, so it puts back the XDG_RUNTIME_DIR it found.
 */
#include "TestUtils.h"
#include "platform/FileUtils.h"
#include "platform/SysFolders.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(FileUtils, PathParts) {
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractFilePath("c.txt"), "");
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractFileName("/a/b/"), "");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

TEST(FileUtils, NamesInAFolderAreFoundWithoutRegardToCase) {
  TScratchDir Dir;
  WriteAll(Dir / "MainBack.JPG", "x");
  EXPECT_EQ(ResolveFileNameCase(Dir / "MainBack.JPG"), Dir / "MainBack.JPG");
  EXPECT_EQ(ResolveFileNameCase(Dir / "mainback.jpg"), Dir / "MainBack.JPG");
  // A name without a match, or in a folder that does not exist, comes back as it was given, so the
  // caller's later open fails on the name it asked for.
  EXPECT_EQ(ResolveFileNameCase(Dir / "other.jpg"), Dir / "other.jpg");
  EXPECT_EQ(ResolveFileNameCase(Dir / "nofolder/mainback.jpg"), Dir / "nofolder/mainback.jpg");
}

TEST(FileUtils, ForceDirectoriesCreatesEveryMissingLevel) {
  TScratchDir Dir;
  EXPECT_TRUE(ForceDirectories(Dir / "a/b/c"));
  EXPECT_TRUE(ForceDirectories(Dir / "a/b/c/"));
  // An empty path throws, while a path blocked by a file, as below, just returns false.
  EXPECT_THROW(ForceDirectories(""), EFolderError);
  WriteAll(Dir / "file", "x");
  EXPECT_FALSE(ForceDirectories(Dir / "file/sub"));
}

TEST(FileUtils, OnlyAPrivateFolderOfOurOwnIsTrusted) {
  TScratchDir Dir;
  ::chmod(Dir.Path.c_str(), 0700);
  EXPECT_EQ(CheckPrivateFolder(Dir.Path), "");
  // Any write bit for someone else is enough, the group's alone included.
  for (const unsigned Mode : {0757u, 0770u, 0720u, 0702u}) {
    ::mkdir((Dir / "open").c_str(), 0700);
    ::chmod((Dir / "open").c_str(), Mode);
    // An empty answer means accepted, any text is the reason for refusal. The mode is set by chmod
    // because mkdir's own mode is reduced by the umask.
    EXPECT_NE(CheckPrivateFolder(Dir / "open"), "") << std::oct << Mode;
    ::rmdir((Dir / "open").c_str());
  }
  ::mkdir((Dir / "readable").c_str(), 0755);
  ::chmod((Dir / "readable").c_str(), 0755);
  EXPECT_EQ(CheckPrivateFolder(Dir / "readable"), "");
  ::symlink(Dir.Path.c_str(), (Dir / "link").c_str());
  EXPECT_NE(CheckPrivateFolder(Dir / "link"), "");
  // With a trailing slash the system follows the link and sees the good folder behind it, so the
  // slash must not hide the link.
  EXPECT_NE(CheckPrivateFolder(Dir / "link/"), "");
  EXPECT_NE(CheckPrivateFolder(Dir / "missing"), "");
  // Giving a folder to another user needs root, so this case is left out for other users.
  if (::geteuid() == 0) {
    ::mkdir((Dir / "theirs").c_str(), 0700);
    ASSERT_EQ(::chown((Dir / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_NE(CheckPrivateFolder(Dir / "theirs"), "");
  }
}

TEST(SysFolders, TempPathPrefersTheRuntimeFolderAndEndsInASeparator) {
  TScratchDir Runtime, Tmp;
  const char* OldRuntime = std::getenv("XDG_RUNTIME_DIR");
  // Copied, because changing the variable may invalidate the pointer from getenv.
  const std::string Saved = OldRuntime ? OldRuntime : "";
  ::setenv("TMPDIR", Tmp.Path.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", Runtime.Path.substr(0, Runtime.Path.size() - 1).c_str(), 1);
  // The variable was set without its last slash, so a match shows that the separator is added.
  EXPECT_EQ(GetTempPath(), Runtime.Path);
  ::setenv("XDG_RUNTIME_DIR", (Runtime / "missing").c_str(), 1);
  EXPECT_EQ(GetTempPath(), Tmp.Path);
  ::unsetenv("TMPDIR");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(GetTempPath(), "/tmp/");
  if (OldRuntime) ::setenv("XDG_RUNTIME_DIR", Saved.c_str(), 1);
}

}  // namespace
