// Entries never land outside the destination folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tools/writers/rar4_writer.h"
#include "unrar_test_support.h"

namespace fs = std::filesystem;
using namespace rartest;

namespace {

// Layout of every case: <root>/dest is the destination, <root>/outside a
// folder next to it that must stay untouched.
struct Sandbox {
  // Declared first because the two paths below are built from it, and members are initialised in
  // the order of declaration.
  TempDir root;
  std::string dest = root / "dest";
  std::string outside = root / "outside";
  Sandbox() {
    fs::create_directories(dest);
    fs::create_directories(outside);
    // A file with known text, so that overwriting it is noticed as well as adding something beside
    // it.
    writeFile(outside + "/keep.txt", "untouched");
  }
  void expectOutsideUntouched() const {
    // Nothing is listed under dest/, so this also demands that the destination is still empty. It
    // fits tests in which every entry is refused.
    EXPECT_EQ(listTree(root.path()), (std::vector<std::string>{"dest/", "outside/", "outside/keep.txt"}) )
        << "only the destination may change";
    EXPECT_EQ(readFile(outside + "/keep.txt"), "untouched");
  }
};

// Writes the entries as one archive and extracts it into dest: every entry
// must succeed.
void expectAllExtracted(const std::vector<rar4::Entry>& entries, const std::string& dest) {
  // The archive is written to a folder of its own, so dest holds nothing but what was extracted.
  TempDir work;
  const auto volumes = rar4::write(work / "all", entries);
  // Going on after a failure lets one run name all the entries that fail.
  const RunResult run = runArchive(volumes[0], {.destination = dest, .stopOnFailure = false});
  EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
  for (const EntryResult& e : run.entries) EXPECT_EQ(e.result, RAR_SUCCESS) << e.name;
}

}  // namespace

TEST(RarSafety, HostileNamesAreRefused) {
  struct Row {
    const char* fault;
    rar4::Entry entry;
  };
  // Comes before the table because the absolute path is made from box.outside. One sandbox serves
  // all rows, which works as each must leave it unchanged.
  Sandbox box;
  // Both slashes count as separators here. "sub/../../outside" goes down one level and up two, so
  // it ends next to dest. A link's target starts from the link's own folder:
  // "../../outside/keep.txt" from sub/deep also arrives one level above dest.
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
    // The entry is reported as one that could not be created, instead of being dropped or written
    // under a repaired name.
    EXPECT_EQ(run.entries[0].result, RAR_ECREATE);
    box.expectOutsideUntouched();
  }
}

TEST(RarSafety, InnocentLookalikesAreExtracted) {
  Sandbox box;
  // Dots matter only when they make up a whole path part: "a..b", "..foo" and "..." are ordinary
  // names, and "./dot.txt" is simply dot.txt. The link goes up from dir to dest and no further.
  expectAllExtracted({rar4::Entry::file("a..b", "1"), rar4::Entry::file("..foo", "2"),
                      rar4::Entry::file("foo..", "3"), rar4::Entry::file("dir/.../x", "4"),
                      rar4::Entry::file("./dot.txt", "5"), rar4::Entry::symlink("dir/sibling", "../a..b")},
                     box.dest);
  EXPECT_EQ(listTree(box.dest), (std::vector<std::string>{"..foo", "a..b", "dir/", "dir/.../", "dir/.../x",
                                                          "dir/sibling", "dot.txt", "foo.."}));
  // Reads through the link, so its target must really be a..b.
  EXPECT_EQ(readFile(box.dest + "/dir/sibling"), "1");
}

// What releases do with links: chains of library versions, a folder reached
// through ".." and a link, a link to a folder that comes later.
TEST(RarSafety, LinkChainsThatStayInsideAreExtracted) {
  Sandbox box;
  // The order matters: docs and readme are created while share/doc does not exist yet, so a link
  // with a missing target has to be accepted.
  expectAllExtracted({rar4::Entry::file("lib/libfoo.so.1.0", "code"),
                      rar4::Entry::symlink("lib/libfoo.so.1", "libfoo.so.1.0"),
                      rar4::Entry::symlink("lib/libfoo.so", "libfoo.so.1"),
                      rar4::Entry::symlink("bin/libfoo.so", "../lib/libfoo.so"),
                      rar4::Entry::symlink("docs", "share/doc"), rar4::Entry::symlink("readme", "docs/README"),
                      rar4::Entry::file("share/doc/README", "read me")},
                     box.dest);
  // Three links in a row: bin/libfoo.so, lib/libfoo.so and lib/libfoo.so.1, ending at the real
  // file.
  EXPECT_EQ(readFile(box.dest + "/bin/libfoo.so"), "code");
  EXPECT_EQ(readFile(box.dest + "/readme"), "read me");
}

namespace {

// Links below root whose target, followed to the end, is not below root.
std::vector<std::string> linksLeadingOut(const std::string& root) {
  // The temporary folder may itself be reached through a link, so root is resolved the same way as
  // the paths compared with it.
  const fs::path inside = fs::canonical(root);
  std::vector<std::string> out;
  // The iterator does not descend into linked folders by default, so a link to "." cannot send it
  // round in circles.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_symlink()) continue;
    std::error_code ec;
    // Accepts a path whose end does not exist, so a link with a missing target is not an error in
    // itself.
    const fs::path resolved = fs::weakly_canonical(e.path(), ec);
    const std::string rel = resolved.lexically_relative(inside).string();
    // A path that cannot be resolved counts as leading out. A link to root itself gives "." and
    // passes.
    if (ec || rel.empty() || rel.rfind("..", 0) == 0) out.push_back(e.path().lexically_relative(root).string());
  }
  return out;
}

// s is the destination itself, so u1, "s/..", is really its parent, u2 is one level above that,
// and so on up to u11. Read as text, "s/.." goes one down and one up and seems to stay inside.
std::vector<rar4::Entry> dotLinkLadder() {
  std::vector<rar4::Entry> entries{rar4::Entry::symlink("s", ".")};
  std::string below = "s";
  for (int i = 1; i <= 11; ++i) {
    const std::string name = "u" + std::to_string(i);
    entries.push_back(rar4::Entry::symlink(name, below + "/.."));
    below = name;
  }
  entries.push_back(rar4::Entry::symlink("passwd", below + "/etc/passwd"));
  return entries;
}

}  // namespace

// Each link's own text stays inside, but read against what is on disk (or
// will be) they climb out: the link that would lead out is refused, and no
// link ends up pointing outside.
TEST(RarSafety, LinksResolvingOutsideThroughOtherLinksAreRefused) {
  // In the second and third rows u is harmless when it is created. Only a later link makes its
  // first part lead back to dest, so that ".." then climbs out; u must therefore be refused before
  // that link arrives.
  struct Row {
    const char* fault;
    std::vector<rar4::Entry> entries;
    std::string refused;  // the first entry refused
  } rows[] = {
      {"ladder_of_dot_links_climbs_above_the_target", dotLinkLadder(), "u1"},
      {"dotdot_after_a_name_a_later_link_fills",
       {rar4::Entry::symlink("s", "."), rar4::Entry::symlink("u", "x/.."), rar4::Entry::symlink("x", "s")},
       "u"},
      {"dotdot_after_a_file_a_later_link_replaces",
       {rar4::Entry::file("f", "x"), rar4::Entry::symlink("u", "f/.."), rar4::Entry::symlink("f", ".")},
       "u"},
      {"dotdot_after_a_link_to_a_link",
       {rar4::Entry::symlink("s", "."), rar4::Entry::symlink("t", "s"), rar4::Entry::symlink("u", "t/..")},
       "u"},
      {"through_a_planted_link_out", {rar4::Entry::symlink("x", "planted/keep.txt")}, "x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    // Stopping shows the error reaching the caller. Going on lets the later links be created,
    // which is when a wrongly accepted one would begin to lead out.
    for (bool stopOnFailure : {true, false}) {
      Sandbox box;
      fs::create_directory_symlink(box.outside, box.dest + "/planted");
      TempDir work;
      const auto volumes = rar4::write(work / "links", row.entries);
      const RunResult run = runArchive(volumes[0], {.destination = box.dest, .stopOnFailure = stopOnFailure});
      EXPECT_TRUE(firstFailureIs(run, row.refused, RAR_ECREATE));
      if (stopOnFailure) {
        EXPECT_EQ(run.endCode, RAR_ECREATE);
      }
      // symlink_status looks at the link itself, so even one with a missing target would be
      // noticed.
      EXPECT_FALSE(fs::is_symlink(fs::symlink_status(box.dest + "/" + row.refused)));
      // The planted link leads out by design and would be reported by linksLeadingOut.
      fs::remove(box.dest + "/planted");
      EXPECT_EQ(linksLeadingOut(box.dest), std::vector<std::string>{});
      EXPECT_EQ(listTree(box.outside), std::vector<std::string>{"keep.txt"});
    }
  }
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
    // Earlier entries must have been reached and reported, so the last result belongs to the entry
    // the row is about.
    ASSERT_EQ(run.entries.size(), row.entries.size());
    EXPECT_EQ(run.entries.back().result, row.expected);
    // Had the write gone through planted_file, this text would now be "mine".
    EXPECT_EQ(readFile(box.outside + "/keep.txt"), "untouched");
    EXPECT_EQ(listTree(box.outside), std::vector<std::string>{"keep.txt"});
  }
  // The sandboxes of the loop are gone, so the replacing case is set up once more to look at the
  // file itself.
  Sandbox box;
  fs::create_symlink(box.outside + "/keep.txt", box.dest + "/planted_file");
  TempDir work;
  runArchive(rar4::write(work / "replace", {rar4::Entry::file("planted_file", "mine")})[0],
             {.destination = box.dest});
  // The link has to be replaced by a regular file, not merely be readable with the new text.
  EXPECT_FALSE(fs::is_symlink(box.dest + "/planted_file"));
  EXPECT_EQ(readFile(box.dest + "/planted_file"), "mine");
}
