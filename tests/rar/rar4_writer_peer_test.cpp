// What the test-archive writer produces is checked by independent readers:
// bsdtar (libarchive), lsar (The Unarchiver) and Python's rarfile. A peer
// that is not installed skips its check.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/writers/rar4_writer.h"
#include "unrar_test_support.h"

using namespace rartest;

namespace {

// The order is part of the contract, since the tests compare listings entry by entry. At 20000
// bytes a volume, the 50000 bytes of dir/big.bin cannot fit in two volumes, so the set is split
// and the entries after it land in the last volume.
std::vector<rar4::Entry> sampleEntries() {
  return {rar4::Entry::file("small.txt", "0123456789abcdefghi"), rar4::Entry::generated("dir/big.bin", 50000, 7),
          rar4::Entry::file("after.txt", "hello!"), rar4::Entry::folder("dir"),
          rar4::Entry::file("café-日本.txt", "unicode")};
}

// A newline at the end of the text adds no empty last element, and empty text gives an empty
// vector, so line counts can be compared exactly.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace

// bsdtar only sees the first volume (it does not look for the others): the
// entries of volume 1, the split file among them.
TEST(Rar4WriterPeers, BsdtarListsTheFirstVolume) {
  if (!commandExists("bsdtar")) GTEST_SKIP() << "bsdtar not installed";
  TempDir dir;
  const auto volumes = rar4::write(dir / "set", sampleEntries(), {.volumeSize = 20000});
  ASSERT_EQ(volumes.size(), 3u);
  std::string out;
  ASSERT_EQ(runCommand("bsdtar -tf '" + volumes[0] + "' 2>&1", out), 0) << out;
  // The three entries behind big.bin start only where its data ends, in volume 3, so they must not
  // show up here.
  EXPECT_EQ(lines(out), (std::vector<std::string>{"small.txt", "dir/big.bin"}));
}

TEST(Rar4WriterPeers, LsarListsAndTestsTheWholeSet) {
  if (!commandExists("lsar")) GTEST_SKIP() << "lsar not installed";
  // Only the first volume is passed to lsar, so it has to find the others by name, under each
  // naming scheme.
  for (rar4::Naming naming : {rar4::Naming::PartN, rar4::Naming::OldStyle}) {
    TempDir dir;
    const auto volumes = rar4::write(dir / "set", sampleEntries(), {.volumeSize = 20000, .naming = naming});
    std::string out;
    ASSERT_EQ(runCommand("lsar '" + volumes[0] + "' 2>&1", out), 0) << out;
    const auto listing = lines(out);
    // One heading line plus five entries. This must be an ASSERT: with an empty listing, begin() +
    // 1 below would be invalid.
    ASSERT_EQ(listing.size(), 6u) << out;
    EXPECT_EQ(std::vector<std::string>(listing.begin() + 1, listing.end()),
              (std::vector<std::string>{"small.txt", "dir/big.bin", "after.txt", "dir/", "café-日本.txt"}));
    ASSERT_EQ(runCommand("lsar -t '" + volumes[0] + "' 2>&1", out), 0) << out;
    EXPECT_NE(out.find("5 passed, 0 failed"), std::string::npos) << out;
  }
}

TEST(Rar4WriterPeers, RarfileReadsTheContent) {
  std::string probe;
  if (runCommand("/usr/bin/python3 -c 'import rarfile' 2>/dev/null", probe) != 0) {
    GTEST_SKIP() << "python3-rarfile not installed";
  }
  TempDir dir;
  const auto volumes = rar4::write(dir / "set", sampleEntries(), {.volumeSize = 20000, .comment = "note"});
  // Folders are not read but count as empty data, which gives "dir 0 00000000".
  const std::string script =
      "import rarfile, zlib, sys\n"
      "r = rarfile.RarFile(sys.argv[1])\n"
      "print(r.comment)\n"
      "for i in r.infolist():\n"
      "    data = b'' if i.isdir() else r.read(i)\n"
      "    print(i.filename, len(data), '%08x' % zlib.crc32(data))\n";
  writeFile(dir / "check.py", script);
  std::string out;
  ASSERT_EQ(runCommand("/usr/bin/python3 '" + (dir / "check.py") + "' '" + volumes[0] + "' 2>&1", out), 0) << out;
  unsigned char big[50000];
  // The 7 and the 50000 must match the generated entry in sampleEntries, or the checksum differs.
  rar4::generate(7, 0, big, sizeof big);
  char bigLine[64];
  std::snprintf(bigLine, sizeof bigLine, "dir/big.bin 50000 %08x", rar4::crc32(0, big, sizeof big));
  EXPECT_EQ(lines(out), (std::vector<std::string>{"note", "small.txt 19 850b8051", bigLine, "after.txt 6 9a86c960",
                                                  "dir 0 00000000", "café-日本.txt 7 d3b1b460"}));
}
