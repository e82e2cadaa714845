// Headers whose sizes would carry our header walk past the end of the file
// or round to where it started. Before the walk checked them, opening such
// an archive never returned and took a little more memory on every lap: this
// program runs under a short time limit of its own, so that fault fails
// instead of holding up the run.
#include <gtest/gtest.h>

#include "tools/writers/rar4_writer.h"
#include "rar5_builder.h"
#include "unrar_test_support.h"

using namespace rartest;

namespace {

// A RAR 4 file header with 64-bit sizes is 40 bytes before its name.
constexpr uint64_t kRar4LargeHeaderBase = 40;

rar4::Entry rar4Lying(const std::string& name, uint64_t packSize) {
  rar4::Entry e = rar4::Entry::file(name, "");
  e.declaredPackSize = packSize;
  return e;
}

}  // namespace

TEST(RarWalk, SizesThatWrapAreDamage) {
  TempDir dir;
  const std::string a = "a.txt";
  const uint64_t ownHeader = kRar4LargeHeaderBase + a.size();
  const uint64_t mainHeader = 13;
  struct Row {
    const char* fault;
    std::string archive;
  } rows[] = {
      {"rar4_pack_size_wraps_to_its_own_header",
       rar4::write(dir / "own", {rar4Lying(a, uint64_t{0} - ownHeader)})[0]},
      {"rar4_pack_size_wraps_to_the_main_header",
       rar4::write(dir / "main", {rar4Lying(a, uint64_t{0} - ownHeader - mainHeader)})[0]},
      {"rar5_data_size_wraps_to_its_own_header", dir / "rar5.rar"},
  };
  rar5::save(dir / "rar5.rar", rar5::archive({{.name = a, .content = "", .wrapToOwnHeader = true}}));

  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    const RunResult run = runArchive(row.archive, {.destination = dir / "out"});
    // The walk stops at the lying header: whichever call notices it, the
    // entry behind it is damaged and nothing is written.
    const int failure = run.openResult != RAR_SUCCESS ? run.openResult : run.endCode;
    EXPECT_EQ(failure, RAR_BAD_DATA);
    EXPECT_EQ(listTree(dir / "out"), std::vector<std::string>{});
  }
}
