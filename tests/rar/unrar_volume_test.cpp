// Volume sets: finding the volumes, the change-volume callback, and what
// happens when a volume is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/writers/rar4_writer.h"
#include "unrar_test_support.h"

namespace fs = std::filesystem;
using namespace rartest;

namespace {

// The fixture sets are named stem.rar, stem.r00, stem.r01, ...
std::vector<std::string> fixtureVolumes(const std::string& stem, int count) {
  // The .rar file counts as the first volume, so the numbering ends at count - 2: a count of 4
  // gives .rar, .r00, .r01 and .r02.
  std::vector<std::string> names{fixture(stem + ".rar")};
  for (int i = 0; i + 1 < count; ++i) {
    char extension[16];
    std::snprintf(extension, sizeof extension, ".r%02d", i);
    names.push_back(fixture(stem + extension));
  }
  return names;
}

// The volumes a run should announce: the first is opened by the caller and brings no notification.
// The list must not be empty, since erasing begin() of an empty vector is undefined.
std::vector<std::string> tail(std::vector<std::string> v) {
  v.erase(v.begin());
  return v;
}

// Rebuilds the expected bytes from the seed, so size and seed must be the ones the entry was
// generated with. The size is compared first, which also turns away a missing file unless size is
// 0.
bool matchesGenerated(const std::string& path, uint64_t size, uint32_t seed) {
  const std::string data = readFile(path);
  if (data.size() != size) return false;
  std::string expected(size, '\0');
  rar4::generate(seed, 0, reinterpret_cast<unsigned char*>(expected.data()), size);
  return data == expected;
}

// A set whose middle file is split over every volume.
std::vector<rar4::Entry> splitSetEntries() {
  // 90000 bytes in volumes of 25000 need 3.6 of them, hence the four volumes many tests below
  // count on. The size and seed 11 are repeated in expectSplitSetExtracted and must change
  // together with it.
  return {rar4::Entry::file("first.txt", "first entry\n"), rar4::Entry::generated("data/middle.bin", 90000, 11),
          rar4::Entry::file("data/empty.txt", ""), rar4::Entry::file("last.txt", "last entry\n")};
}

void expectSplitSetExtracted(const std::string& dest) {
  EXPECT_EQ(readFile(dest + "/first.txt"), "first entry\n");
  EXPECT_TRUE(matchesGenerated(dest + "/data/middle.bin", 90000, 11));
  // Needed beside the content check, because readFile returns an empty string for a missing file
  // too.
  EXPECT_TRUE(fs::is_regular_file(dest + "/data/empty.txt"));
  EXPECT_EQ(readFile(dest + "/data/empty.txt"), "");
  EXPECT_EQ(readFile(dest + "/last.txt"), "last entry\n");
}

}  // namespace

TEST(RarVolumes, FixtureSetsNotifyEveryChangeInOrder) {
  struct Row {
    const char* set;
    std::vector<std::string> volumes;
    std::vector<std::string> skip;  // 230 MiB of text, decoded by the suite test (rar_suite_test)
    std::vector<std::pair<std::string, std::string>> files;  // name, sha256 prefix
  } rows[] = {
      {"rar4_four_parts",
       fixtureVolumes("rar4_ppmd_lzss_set", 4),
       {"ppmd_lzss_conversion_test.txt"},
       {{"LibarchiveAddingTest.html", "ee16390e87152d7d"}, {"testdir/test.txt", "5a5f16e01faf8adf"}}},
      {"rar4_ten_parts_stored",
       fixtureVolumes("rar4_stored_set", 10),
       {},
       {{"LibarchiveAddingTest.html", "ee16390e87152d7d"},
        {"LibarchiveAddingTest2.html", "ee16390e87152d7d"},
        {"testdir/testsubdir/LibarchiveAddingTest2.html", "ee16390e87152d7d"}}},
      {"rar5_eight_parts",
       fixtureVolumes("rar5_set", 8),
       {},
       {{"home/antek/temp/build/unrar5/libarchive/bin/bsdcat_test", "b858933c12f1b907"},
        {"home/antek/temp/build/unrar5/libarchive/bin/bsdtar_test", "30e80423a3ed56cf"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set);
    TempDir dir;
    const RunResult run = runArchive(row.volumes[0], {.destination = dir.path(), .skip = row.skip});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    EXPECT_EQ(callbackLog().notified(), tail(row.volumes));
    EXPECT_EQ(callbackLog().asks(), 0);
    for (const auto& [name, sha] : row.files) EXPECT_EQ(sha256Prefix(dir / name), sha) << name;
  }
}

// Writes the same entries under different volume names. The library is given only the first path,
// so each later name has to be worked out from it, including the step from one digit to two.
TEST(RarVolumes, NamingSchemes) {
  struct Row {
    const char* scheme;
    rar4::Options options;
  } rows[] = {
      {"part_one_digit", {.volumeSize = 25000}},
      {"part_two_digits", {.volumeSize = 25000, .digits = 2}},
      {"part_four_digits", {.volumeSize = 25000, .digits = 4}},
      {"old_style_r00", {.volumeSize = 25000, .naming = rar4::Naming::OldStyle}},
      // Ten volumes in one-digit numbering: part9 is followed by part10.
      {"part_nine_to_ten", {.volumeSize = 10000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scheme);
    TempDir dir;
    const auto volumes = rar4::write(dir / "set", splitSetEntries(), row.options);
    // Stops the test if the set came out too small to go through several volume changes.
    ASSERT_GE(volumes.size(), 4u);
    const RunResult run = runArchive(volumes[0], {.destination = dir / "out"});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    EXPECT_EQ(callbackLog().notified(), tail(volumes));
    expectSplitSetExtracted(dir / "out");
    // The header names the volume holding it.
    EXPECT_EQ(std::string(run.find("last.txt")->header.ArcName), volumes.back());
  }
}

// Sets copied from media that upper-cases names, or renamed by hand: the
// first volume is found by the caller, the later ones without regard to
// letter case when the exact name is not there.
TEST(RarVolumes, LaterVolumesFoundWithoutRegardToCase) {
  auto upper = [](std::string s) {
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
  };
  struct Row {
    const char* names;
    rar4::Naming naming;
    std::vector<size_t> renamed;  // volumes whose file name is upper-cased
    bool decoyBeside = false;     // an upper-case copy of the last volume's
                                  // exact name, holding something else
  } rows[] = {
      {"part_style_all_later_upper", rar4::Naming::PartN, {1, 2, 3}},
      {"old_style_all_later_upper", rar4::Naming::OldStyle, {1, 2, 3}},
      {"part_style_only_the_middle_upper", rar4::Naming::PartN, {2}},
      {"exact_name_wins_over_another_case", rar4::Naming::OldStyle, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names);
    TempDir dir;
    std::vector<std::string> volumes =
        rar4::write(dir / "Game", splitSetEntries(), {.volumeSize = 25000, .naming = row.naming});
    // The rows rename volumes by index up to 3, so the set must have exactly four.
    ASSERT_EQ(volumes.size(), 4u);
    for (size_t index : row.renamed) {
      const fs::path from = volumes[index];
      // Only the file name is changed; upper-casing the folder part would point the rename at a
      // folder that does not exist.
      const std::string to = (from.parent_path() / upper(from.filename().string())).string();
      fs::rename(from, to);
      // The list follows the rename, so the notifications are compared with the names really on
      // disk, not with the spelling the library would work out first.
      volumes[index] = to;
    }
    // The decoy is no archive, so choosing it over the exact name would break the extraction. This
    // needs a file system that tells case apart; otherwise the write would replace the last volume
    // itself.
    if (row.decoyBeside) {
      const fs::path last = volumes.back();
      writeFile((last.parent_path() / upper(last.filename().string())).string(), "not a volume");
    }
    const RunResult run = runArchive(volumes[0], {.destination = dir / "out"});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    EXPECT_EQ(callbackLog().notified(), tail(volumes));
    // The other spelling must be found by the library's own search, without falling back on the
    // callback.
    EXPECT_EQ(callbackLog().asks(), 0);
    expectSplitSetExtracted(dir / "out");
  }
}

// libarchive stops at the end of a volume that ends exactly between two
// entries; the entries of the later volumes must still come.
TEST(RarVolumes, VolumeEndingOnEntryBoundary) {
  for (rar4::Naming naming : {rar4::Naming::PartN, rar4::Naming::OldStyle}) {
    TempDir dir;
    // Closing a volume after entries 0 and 1 leaves one whole entry in each of three volumes, so
    // no file is split across a boundary.
    const auto volumes = rar4::write(
        dir / "bound",
        {rar4::Entry::file("one.txt", "1"), rar4::Entry::file("two.txt", "22"), rar4::Entry::file("three.txt", "333")},
        {.naming = naming, .endVolumeAfter = {0, 1}});
    ASSERT_EQ(volumes.size(), 3u);
    const RunResult run = runArchive(volumes[0], {.destination = dir / "out"});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    // The end code alone would not show a run that stopped early, since it could report a normal
    // end after the first volume; the count does.
    ASSERT_EQ(run.entries.size(), 3u);
    EXPECT_EQ(callbackLog().notified(), tail(volumes));
    EXPECT_EQ(readFile(dir / "out/three.txt"), "333");
  }
}

// The callback answers 1 but leaves the name as it was, so the library is told to go on with a
// volume that is still missing. It must then give up with RAR_EOPEN instead of asking again.
TEST(RarVolumes, MissingVolumeIsAskedForOnceThenFails) {
  struct Row {
    const char* missing;
    size_t index;
    bool rar5;
  } rows[] = {{"middle_volume", 2, false}, {"last_volume", 3, false}, {"rar5_middle_volume", 4, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.missing);
    TempDir dir;
    std::vector<std::string> volumes;
    if (row.rar5) {
      // The fixtures are copied because one volume is deleted below and the originals serve other
      // tests. The file names are kept, as the later volumes are found by them.
      for (const std::string& v : fixtureVolumes("rar5_set", 8)) {
        volumes.push_back(dir / fs::path(v).filename().string());
        fs::copy_file(v, volumes.back());
      }
    } else {
      volumes = rar4::write(dir / "set", splitSetEntries(), {.volumeSize = 25000});
      ASSERT_EQ(volumes.size(), 4u);
    }
    fs::remove(volumes[row.index]);
    const RunResult run = runArchive(volumes[0], {.destination = dir / "out"});
    EXPECT_EQ(run.endCode, RAR_EOPEN);
    ASSERT_FALSE(run.entries.empty());
    // The code must come from processing an entry, not from reading a header, which would leave no
    // failed entry at the back.
    EXPECT_EQ(run.entries.back().result, RAR_EOPEN);
    // Exactly one question also guarantees that the search below finds an event to dereference.
    ASSERT_EQ(callbackLog().asks(), 1);
    const auto ask = std::find_if(callbackLog().volumeEvents.begin(), callbackLog().volumeEvents.end(),
                                  [](const auto& e) { return e.first == RAR_VOL_ASK; });
    EXPECT_EQ(ask->second, volumes[row.index]);
    // The entry that needed the volume is not left half-written.
    const std::string failed = dir / ("out/" + run.entries.back().name);
    EXPECT_FALSE(fs::exists(failed)) << failed;
    // The first entry ends before the gap, so the missing volume must not spoil it.
    EXPECT_EQ(run.entries.front().result, RAR_SUCCESS);
  }
}

TEST(RarVolumes, AskAnsweredWithAnotherPathGoesOn) {
  TempDir dir;
  const auto volumes = rar4::write(dir / "set", splitSetEntries(), {.volumeSize = 25000});
  ASSERT_EQ(volumes.size(), 4u);
  const std::string moved = dir / "elsewhere.bin";
  fs::rename(volumes[2], moved);
  // The rewrite sits in the global log and is not reset by a run, so it is cleared straight after
  // this one to keep it from answering questions in later tests.
  callbackLog().askRewrite = moved;
  const RunResult run = runArchive(volumes[0], {.destination = dir / "out"});
  callbackLog().askRewrite.clear();

  EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
  expectSplitSetExtracted(dir / "out");
  // The question carries the original name and the notification that follows carries the
  // replacement. The last volume is again expected under its own name, so the search must carry on
  // from the set's naming and not from elsewhere.bin.
  const std::vector<std::pair<int, std::string>> expected = {{RAR_VOL_NOTIFY, volumes[1]},
                                                             {RAR_VOL_ASK, volumes[2]},
                                                             {RAR_VOL_NOTIFY, moved},
                                                             {RAR_VOL_NOTIFY, volumes[3]}};
  EXPECT_EQ(callbackLog().volumeEvents, expected);
}

// The ask rows delete the second volume to provoke a question, while the notify row leaves the set
// whole so that the announcement itself is refused. Both 0 and -1 must count as a refusal of a
// question.
TEST(RarVolumes, CallbackRefusalCancels) {
  struct Row {
    const char* refusal;
    bool removeVolume;
    int askAnswer;
    int notifyAnswer;
  } rows[] = {
      {"ask_answered_zero", true, 0, 1},
      {"ask_answered_minus_one", true, -1, 1},
      {"notify_answered_minus_one", false, 1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.refusal);
    TempDir dir;
    const auto volumes = rar4::write(dir / "set", splitSetEntries(), {.volumeSize = 25000});
    if (row.removeVolume) fs::remove(volumes[1]);
    callbackLog().askAnswer = row.askAnswer;
    callbackLog().notifyAnswer = row.notifyAnswer;
    const RunResult run = runArchive(volumes[0], {.destination = dir / "out"});
    // Back to the defaults of CallbackLog, since the answers outlast the run and would cancel
    // later tests.
    callbackLog().askAnswer = 1;
    callbackLog().notifyAnswer = 1;
    EXPECT_EQ(run.endCode, RAR_CANCELLED);
    // A refusal must end the run at once, with no second question or announcement after it.
    EXPECT_EQ(callbackLog().volumeEvents.size(), 1u);
    // This file begins in the first volume, so part of it was already available when the run was
    // cancelled; no partial file may stay behind.
    EXPECT_FALSE(fs::exists(dir / "out/data/middle.bin"));
  }
}

// With callbacks off nothing is registered and nobody can be asked, so the gap must surface
// directly as RAR_EOPEN.
TEST(RarVolumes, WithoutCallbackAMissingVolumeIsAnOpenError) {
  TempDir dir;
  const auto volumes = rar4::write(dir / "set", splitSetEntries(), {.volumeSize = 25000});
  fs::remove(volumes[1]);
  const RunResult run = runArchive(volumes[0], {.destination = dir / "out", .callbacks = false});
  EXPECT_EQ(run.endCode, RAR_EOPEN);
}

// A set opened at a later volume: read from its first volume when that is
// beside it under the scheme's name (every entry, every later volume
// announced), refused at the open when it is not (the later volume alone
// holds only the set's tail, which read from there was "damaged").
TEST(RarVolumes, SetGivenAtALaterVolume) {
  const std::string libarchive = std::string(TEST_FIXTURES_DIR) + "/rar-libarchive/";
  auto numbered = [](const std::string& stem, int from, int to, int digits) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%0*d", digits, i);
      names.push_back(stem + ".part" + number + ".rar");
    }
    return names;
  };
  struct Row {
    const char* set;
    std::vector<std::string> volumes;  // the whole set, first volume first
    size_t given;                      // index of the volume opened
  } rows[] = {
      {"rar4_old_style", fixtureVolumes("rar4_stored_set", 10), 2},
      {"rar5_old_style", fixtureVolumes("rar5_set", 8), 1},
      {"rar4_parts", numbered(libarchive + "test_rar_multivolume_multiple_files", 1, 6, 1), 1},
      {"rar5_parts", numbered(libarchive + "test_read_format_rar5_multiarchive", 1, 8, 2), 2},
  };
  auto names = [](const RunResult& run) {
    std::vector<std::string> out;
    for (const EntryResult& entry : run.entries) out.push_back(entry.name);
    return out;
  };
  for (const Row& row : rows) {
    for (const bool firstThere : {true, false}) {
      SCOPED_TRACE(std::string(row.set) + (firstThere ? " with its first volume" : " without its first volume"));
      TempDir dir;
      std::vector<std::string> copies;
      for (const std::string& volume : row.volumes) {
        copies.push_back(dir / fs::path(volume).filename().string());
        if (firstThere || copies.size() > 1) fs::copy_file(volume, copies.back());
      }
      const RunResult run = runArchive(copies[row.given], {.destination = dir / "out"});
      if (!firstThere) {
        EXPECT_EQ(run.openResult, RAR_EOPEN);
        EXPECT_TRUE(run.entries.empty());
        EXPECT_FALSE(fs::exists(dir / "out"));
        continue;
      }
      EXPECT_EQ(run.openResult, RAR_SUCCESS);
      EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
      for (const EntryResult& entry : run.entries) EXPECT_EQ(entry.result, RAR_SUCCESS) << entry.name;
      EXPECT_EQ(callbackLog().notified(), tail(copies));
      const RunResult fromFirst = runArchive(copies[0], {.operation = RAR_TEST});
      EXPECT_EQ(fromFirst.endCode, RAR_END_ARCHIVE);
      EXPECT_EQ(names(run), names(fromFirst));
    }
  }
}
