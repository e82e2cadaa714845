// Entries never land outside the destination folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "rar4_writer.h"
#include "unrar_test_support.h"

namespace fs = std::filesystem;
using namespace rartest;

namespace {

// Layout of every case: <root>/dest is the destination, <root>/outside a
// folder next to it that must stay untouched.
struct Sandbox {
  TempDir root;
  std::string dest = root / "dest";
  std::string outside = root / "outside";
  Sandbox() {
    fs::create_directories(dest);
    fs::create_directories(outside);
    writeFile(outside + "/keep.txt", "untouched");
  }
  void expectOutsideUntouched() const {
    EXPECT_EQ(listTree(root.path()), (std::vector<std::string>{"dest/", "outside/", "outside/keep.txt"}) )
        << "only the destination may change";
    EXPECT_EQ(readFile(outside + "/keep.txt"), "untouched");
  }
};

}  // namespace

TEST(RarSafety, HostileNamesAreRefused) {
  struct Row {
    const char* fault;
    rar4::Entry entry;
  };
  Sandbox box;
  const std::vector<Row> rows = {
      {"dotdot_slash", rar4::Entry::hostile("../outside/e1.txt")},
      {"dotdot_backslash", rar4::Entry::hostile("..\\outside\\e2.txt")},
      {"absolute_path", rar4::Entry::hostile(box.outside + "/e3.txt")},
      {"leading_backslash", rar4::Entry::hostile("\\e4.txt")},
      {"drive_and_backslash", rar4::Entry::hostile("C:\\e5.txt")},
      {"drive_relative", rar4::Entry::hostile("C:e6.txt")},
      {"dotdot_after_folder", rar4::Entry::hostile("sub/../../outside/e7.txt")},
      {"dotdot_after_folder_backslash", rar4::Entry::hostile("sub\\..\\..\\outside\\e8.txt")},
      {"dotdot_only", rar4::Entry::hostile("..")},
      {"symlink_up", rar4::Entry::symlink("up", "../outside")},
      {"symlink_absolute", rar4::Entry::symlink("etc", "/etc")},
      {"symlink_climbing_from_folder", rar4::Entry::symlink("sub/deep", "../../outside/keep.txt")},
      {"symlink_through_folder_and_back", rar4::Entry::symlink("lnk", "a/../../x")},
      {"symlink_backslash_up", rar4::Entry::symlink("bs", "..\\..\\etc")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    TempDir work;
    const auto volumes = rar4::write(work / "hostile", {row.entry});
    const RunResult run = runArchive(volumes[0], {.destination = box.dest});
    ASSERT_EQ(run.entries.size(), 1u);
    EXPECT_EQ(run.entries[0].result, RAR_ECREATE);
    box.expectOutsideUntouched();
  }
}

TEST(RarSafety, InnocentLookalikesAreExtracted) {
  TempDir work;
  const auto volumes = rar4::write(work / "innocent", {rar4::Entry::file("a..b", "1"),
                                                       rar4::Entry::file("..foo", "2"),
                                                       rar4::Entry::file("foo..", "3"),
                                                       rar4::Entry::file("dir/.../x", "4"),
                                                       rar4::Entry::file("./dot.txt", "5"),
                                                       rar4::Entry::symlink("dir/sibling", "../a..b")});
  Sandbox box;
  const RunResult run = runArchive(volumes[0], {.destination = box.dest, .stopOnFailure = false});
  for (const EntryResult& e : run.entries) EXPECT_EQ(e.result, RAR_SUCCESS) << e.name;
  EXPECT_EQ(listTree(box.dest), (std::vector<std::string>{"..foo", "a..b", "dir/", "dir/.../", "dir/.../x",
                                                          "dir/sibling", "dot.txt", "foo.."}));
  EXPECT_EQ(readFile(box.dest + "/dir/sibling"), "1");
}

// A symbolic link already in the destination (planted, or extracted just
// before) is never walked through.
TEST(RarSafety, ExistingSymlinksAreNotFollowed) {
  struct Row {
    const char* fault;
    std::vector<rar4::Entry> entries;
    int expected;  // result of the last entry
  } rows[] = {
      {"write_through_planted_folder_link", {rar4::Entry::file("planted/x.txt", "evil")}, RAR_ECREATE},
      {"write_through_link_from_archive",
       {rar4::Entry::folder("real"), rar4::Entry::symlink("alias", "real"), rar4::Entry::file("alias/x.txt", "x")},
       RAR_ECREATE},
      // A file entry named like a planted link replaces the link itself.
      {"replace_planted_file_link", {rar4::Entry::file("planted_file", "mine")}, RAR_SUCCESS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    Sandbox box;
    fs::create_directory_symlink(box.outside, box.dest + "/planted");
    fs::create_symlink(box.outside + "/keep.txt", box.dest + "/planted_file");
    TempDir work;
    const auto volumes = rar4::write(work / "links", row.entries);
    const RunResult run = runArchive(volumes[0], {.destination = box.dest});
    ASSERT_EQ(run.entries.size(), row.entries.size());
    EXPECT_EQ(run.entries.back().result, row.expected);
    EXPECT_EQ(readFile(box.outside + "/keep.txt"), "untouched");
    EXPECT_EQ(listTree(box.outside), std::vector<std::string>{"keep.txt"});
  }
  Sandbox box;
  fs::create_symlink(box.outside + "/keep.txt", box.dest + "/planted_file");
  TempDir work;
  runArchive(rar4::write(work / "replace", {rar4::Entry::file("planted_file", "mine")})[0],
             {.destination = box.dest});
  EXPECT_FALSE(fs::is_symlink(box.dest + "/planted_file"));
  EXPECT_EQ(readFile(box.dest + "/planted_file"), "mine");
}
