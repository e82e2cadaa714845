// The library through its C interface, loaded as the installer loads it:
// opening, headers, extraction of real archives, comments, damage, cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "tools/writers/rar4_writer.h"
#include "rar5_builder.h"
#include "unrar_test_support.h"

namespace fs = std::filesystem;
using namespace rartest;

namespace {

struct ExpectedFile {
  std::string name;
  uint64_t size;
  std::string sha256;  // first 16 hex digits, as recorded from unar
};

// A missing file ends this helper through ASSERT, so the rest of the list goes unchecked, but the
// calling test carries on. A wrong size or hash is only noted, and the next file is still
// compared.
void expectFiles(const std::string& root, const std::vector<ExpectedFile>& files) {
  for (const ExpectedFile& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = root + "/" + f.name;
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), f.size);
    EXPECT_EQ(sha256Prefix(path), f.sha256);
  }
}

}  // namespace

TEST(RarExports, ExactlyTheSevenEntryPoints) {
  ASSERT_NO_THROW(Library::get());
  std::string out;
  // -D reads the dynamic symbol table, which is what a program loading the library can see, and
  // --defined-only drops the symbols it merely imports.
  ASSERT_EQ(runCommand("nm -D --defined-only '" + Library::path() + "'", out), 0);
  std::set<std::string> exported;
  // nm prints an address, a type letter and a name for each defined symbol, so the output can be
  // read three words at a time.
  std::istringstream lines(out);
  std::string address, type, name;
  while (lines >> address >> type >> name) exported.insert(name);
  // Comparing whole sets makes an extra exported symbol fail the test just as a missing one does.
  EXPECT_EQ(exported, (std::set<std::string>{"RAROpenArchive", "RARCloseArchive", "RARReadHeader",
                                             "RARProcessFile", "RARSetProcessDataProc", "RARSetChangeVolProc",
                                             "RARSetPassword"}));
}

TEST(RarOpen, FailuresSetTheOpenResult) {
  TempDir dir;
  writeFile(dir / "text.rar", "This is plain text, not an archive at all.\n");
  // The explicit length keeps the trailing NUL, which is the seventh and last byte of the RAR 4
  // signature.
  writeFile(dir / "signature_only.rar", std::string("Rar!\x1A\x07\x00", 7));
  writeFile(dir / "empty.rar", "");
  struct Row {
    const char* fault;
    std::string path;
    int expected;
  } rows[] = {
      {"missing_file", dir / "nothing-here.rar", RAR_EOPEN},
      {"folder_instead_of_file", dir.path(), RAR_EOPEN},
      {"not_a_rar", dir / "text.rar", RAR_BAD_ARCHIVE},
      {"empty_file", dir / "empty.rar", RAR_BAD_ARCHIVE},
      {"signature_without_headers", dir / "signature_only.rar", RAR_BAD_ARCHIVE},
  };
  // None of these may get as far as reporting an entry, whichever open result they give.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    const RunResult run = runArchive(row.path, {});
    EXPECT_EQ(run.openResult, row.expected);
    EXPECT_TRUE(run.entries.empty());
  }
}

TEST(RarOpen, EmptyArchiveEndsAtFirstHeader) {
  TempDir dir;
  // An archive with no entries is valid: opening succeeds and the end shows up at the first header
  // read. A bare signature, as in the test above, already fails to open.
  const auto volumes = rar4::write(dir / "empty", {});
  const RunResult run = runArchive(volumes[0], {});
  EXPECT_EQ(run.openResult, RAR_SUCCESS);
  EXPECT_TRUE(run.entries.empty());
  EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
}

TEST(RarExtract, Rar4EntriesOfEveryKind) {
  TempDir dir;
  const RunResult run = runArchive(fixture("test_read_format_rar.rar"), {.destination = dir.path()});
  ASSERT_EQ(run.openResult, RAR_SUCCESS);
  EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
  // Folders and the link count as entries too: two files, two folders and one symbolic link.
  ASSERT_EQ(run.entries.size(), 5u);
  for (const EntryResult& e : run.entries) EXPECT_EQ(e.result, RAR_SUCCESS) << e.name;

  EXPECT_EQ(readFile(dir / "test.txt"), "test text document\r\n");
  EXPECT_EQ(readFile(dir / "testdir/test.txt"), "test text document\r\n");
  // is_symlink looks at the link itself, so a copy of the target's content under this name would
  // fail here.
  ASSERT_TRUE(fs::is_symlink(dir / "testlink"));
  EXPECT_EQ(fs::read_symlink(dir / "testlink"), "test.txt");
  EXPECT_TRUE(fs::is_directory(dir / "testemptydir"));
  // The complete listing also catches anything extra, such as a temporary file left behind.
  EXPECT_EQ(listTree(dir.path()),
            (std::vector<std::string>{"test.txt", "testdir/", "testdir/test.txt", "testemptydir/", "testlink"}));
}

TEST(RarExtract, CompressedBinaryDataMatchesReference) {
  TempDir dir;
  const RunResult run = runArchive(fixture("test_read_format_rar_binary_data.rar"), {.destination = dir.path()});
  ASSERT_EQ(run.endCode, RAR_END_ARCHIVE);
  // The hashes were recorded from another extractor, so they do not depend on the library under
  // test agreeing with itself.
  expectFiles(dir.path(), {{"random_data.bin", 1048576, "345e8b8e0c8a0f05"},
                           {"LibarchiveAddingTest.odt", 32618, "98ac49056753603b"}});
  // Every byte went through the data callback, as the installer's progress
  // gauge relies on.
  EXPECT_EQ(run.find("random_data.bin")->bytes, 1048576u);
  // The CRC is worked out again from the file on disk, which ties what was written to the value
  // the header handed to the caller.
  EXPECT_EQ(crcOfFile(dir / "random_data.bin"), run.find("random_data.bin")->header.FileCRC);
}

TEST(RarExtract, Rar5Archives) {
  struct Row {
    const char* archive;
    std::vector<ExpectedFile> files;
  } rows[] = {
      {"test_read_format_rar5_stored.rar", {{"helloworld.txt", 29, "fef9ad8cf601b43f"}}},
      {"test_read_format_rar5_compressed.rar", {{"test.bin", 1200, "588870a2dade35c2"}}},
      {"test_read_format_rar5_multiple_files.rar",
       {{"test1.bin", 4096, "7d89f86f9f69d744"},
        {"test2.bin", 4096, "f81e6fceeeab3663"},
        {"test3.bin", 4096, "5e621f2b6ce8fed7"},
        {"test4.bin", 4096, "2627f40180217252"}}},
  };
  // Each archive gets a folder of its own, so a file left by one row cannot satisfy the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.archive);
    TempDir dir;
    const RunResult run = runArchive(fixture(row.archive), {.destination = dir.path()});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    // expectFiles looks only for the names it is given; the count is what rules out surplus
    // entries.
    EXPECT_EQ(run.entries.size(), row.files.size());
    expectFiles(dir.path(), row.files);
  }
  TempDir dir;
  runArchive(fixture("test_read_format_rar5_stored.rar"), {.destination = dir.path()});
  // The plain text, 29 bytes with its newline, shows that the content is right without relying on
  // the recorded hash.
  EXPECT_EQ(readFile(dir / "helloworld.txt"), "hello libarchive test suite!\n");
}

// Tests run in the "C" locale, where libarchive drops non-ASCII RAR 4
// names; the installer must still get them.
TEST(RarExtract, NonAsciiNamesInTheCLocale) {
  {
    TempDir dir;
    const RunResult run = runArchive(fixture("test_read_format_rar_unicode.rar"), {.destination = dir.path()});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    // The zero-byte entry has to exist as a file as well; e3b0c44298fc1c14 begins the SHA-256 of
    // empty input.
    expectFiles(dir.path(), {{"abcdefghijklmnopqrsテスト.txt", 16, "84674f2bcd7325f9"},
                             {"表だよ/漢字長いファイル名long-filename-in-漢字.txt", 5, "7faabe854be71def"},
                             {"表だよ/新しいフォルダ/新規テキスト ドキュメント.txt", 0, "e3b0c44298fc1c14"}});
    // The target is non-ASCII too, so it must survive the C locale just as the entry names do.
    EXPECT_EQ(fs::read_symlink(dir / "表だよ/ファイル"), "漢字長いファイル名long-filename-in-漢字.txt");
  }
  {
    TempDir dir;
    const RunResult run = runArchive(fixture("test_read_format_rar5_unicode.rar"), {.destination = dir.path()});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    // Both names carry the same size and hash, and each has to be readable as a regular file in
    // its own right.
    expectFiles(dir.path(), {{"👋🌎.txt", 13, "315f5bdb76d078c4"}, {"Ⓗⓐⓡⓓ Ⓛⓘⓝⓚ.txt", 13, "315f5bdb76d078c4"}});
    EXPECT_EQ(fs::read_symlink(dir / "𝒮𝓎𝓂𝒷𝑜𝓁𝒾𝒸 𝐿𝒾𝓃𝓀.txt"), "👋🌎.txt");
  }
}

namespace {

// Sets the process umask for one scope.
class UmaskScope {
 public:
  // umask() returns the mask it replaces, which is the only way it offers to learn the old value,
  // so setting and saving happen in one call.
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  // Runs on early returns and exceptions too. The mask belongs to the whole process, so leaving it
  // changed would affect the files that later tests create.
  ~UmaskScope() { ::umask(old_); }
  // A copy would put the old mask back a second time, possibly in the middle of another scope.
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t old_;
};

// Works on its own copy of the entry, so a freshly made one can be passed straight in. Callers
// here give bare permission bits such as 0755, whereas rar5::File wants the type bits as well, as
// in 0100755.
rar4::Entry unixEntry(rar4::Entry e, uint32_t mode) {
  e.host = rar4::Host::Unix;
  e.unixMode = mode;
  return e;
}

mode_t permissionsOf(const std::string& path) {
  struct stat st{};
  // A file that cannot be read gives a value no row expects: with 022 or 077 masked out, the
  // expected mode cannot have all the bits of 07777. The comparison then fails under the entry's
  // name.
  if (::stat(path.c_str(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

}  // namespace

// Installed programs keep their execute bits: the mode comes from the
// archive, less the umask. Tests run as root, so only the bits can tell.
TEST(RarExtract, ModesAreTheArchivesLessTheUmask) {
  TempDir dir;
  // The last entry does not pass through unixEntry, so it has no Unix mode set here; the table
  // below expects it to come out as 0644 less the umask.
  const std::string rar4 = rar4::write(dir / "modes",
                                       {unixEntry(rar4::Entry::folder("bin"), 0755),
                                        unixEntry(rar4::Entry::file("bin/tool", "#!/bin/sh\n"), 0755),
                                        unixEntry(rar4::Entry::file("share/data.txt", "data"), 0644),
                                        rar4::Entry::file("windows.txt", "from Windows")})[0];
  const std::string rar5 = dir / "modes5.rar";
  rar5::save(rar5, rar5::archive({{.name = "tool", .content = "#!/bin/sh\n", .unixMode = 0100755},
                                  {.name = "data.txt", .content = "data", .unixMode = 0100644}}));
  struct Row {
    const char* archive;
    std::string path;
    std::vector<std::pair<std::string, mode_t>> stored;  // entry, mode in the archive
  } rows[] = {
      {"rar4", rar4, {{"bin", 0755}, {"bin/tool", 0755}, {"share/data.txt", 0644}, {"windows.txt", 0644}}},
      {"rar5", rar5, {{"tool", 0755}, {"data.txt", 0644}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.archive);
    // Mask 022 takes nothing from 0755 or 0644, so it shows that the stored bits arrive. Mask 077
    // shows that the umask counts: the same modes must come out as 0700 and 0600.
    for (mode_t mask : {mode_t{022}, mode_t{077}}) {
      SCOPED_TRACE(mask);
      // Created before the mask changes, so that the destination folder itself does not depend on
      // the mask being tried.
      TempDir out;
      RunResult run;
      {
        // Holds for the extraction only; the checks and the next round run under the normal mask
        // again.
        UmaskScope scope(mask);
        run = runArchive(row.path, {.destination = out.path()});
      }
      EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
      // The stored mode is masked here the way the system masks a new file's mode: 0755 & ~077 is
      // 0700.
      for (const auto& [name, stored] : row.stored) {
        EXPECT_EQ(permissionsOf(out / name), stored & ~mask) << name;
      }
    }
  }
}

TEST(RarHeader, FieldsDescribeTheEntry) {
  TempDir dir;
  // With volumes limited to 40000 bytes, the 70000 bytes of big.bin cannot fit into one, which
  // forces the split examined at the end. The folder comes after a file inside it, so nothing here
  // relies on folders being listed first.
  const auto volumes = rar4::write(dir / "fields", {rar4::Entry::file("docs/readme.txt", "hello\n"),
                                                    rar4::Entry::folder("docs"),
                                                    rar4::Entry::generated("big.bin", 70000, 3)},
                                   {.volumeSize = 40000});
  // Testing reads the data without writing it, so no destination is needed.
  const RunResult run = runArchive(volumes[0], {.operation = RAR_TEST});
  // The results of find() are dereferenced below, so a run that came up short has to stop here.
  ASSERT_EQ(run.entries.size(), 3u);

  const RARHeaderData& file = run.find("docs/readme.txt")->header;
  EXPECT_EQ(std::string(file.ArcName), volumes[0]);
  // "hello\n" is six bytes, and as the entry is stored, packed and unpacked size agree.
  EXPECT_EQ(file.UnpSize, 6u);
  EXPECT_EQ(file.PackSize, 6u);
  // The CRC-32 of those six bytes.
  EXPECT_EQ(file.FileCRC, 0x363A3020u);
  EXPECT_EQ(file.FileTime, 0x58221883u);
  EXPECT_EQ(file.HostOS, 2u);
  EXPECT_EQ(file.Method, 0x30u);
  EXPECT_EQ(file.FileAttr, 0x20u);
  // Compared with the whole mask rather than with zero: RAR 4 headers mark a folder by setting all
  // three window-size bits at once, so a file may well have some of them set.
  EXPECT_NE(file.Flags & RAR_HDR_DIRECTORY, unsigned{RAR_HDR_DIRECTORY});
  EXPECT_EQ(file.Flags & RAR_HDR_PASSWORD, 0u);

  EXPECT_EQ(run.find("docs")->header.Flags & RAR_HDR_DIRECTORY, unsigned{RAR_HDR_DIRECTORY});
  EXPECT_EQ(run.find("docs")->header.UnpSize, 0u);

  // Split over two volumes: sizes count the whole entry, the flag says it
  // goes on in the next volume.
  const RARHeaderData& big = run.find("big.bin")->header;
  // The sum over all pieces, not the part held by the first volume, which could be 40000 bytes at
  // the most.
  EXPECT_EQ(big.UnpSize, 70000u);
  EXPECT_EQ(big.PackSize, 70000u);
  EXPECT_NE(big.Flags & RAR_HDR_SPLIT_AFTER, 0u);
  EXPECT_NE(big.Flags & RAR_HDR_DIRECTORY, unsigned{RAR_HDR_DIRECTORY});
}

TEST(RarComment, ReachesTheOpenRecord) {
  TempDir dir;
  const std::string text = "Welcome to the release.\r\nEnjoy!";
  const auto withComment = rar4::write(dir / "comment", {rar4::Entry::file("a.txt", "a")}, {.comment = text});
  const auto without = rar4::write(dir / "plain", {rar4::Entry::file("a.txt", "a")});

  // The comment is delivered when the archive is opened; testing the entries afterwards just keeps
  // the run from writing files.
  const RunResult full = runArchive(withComment[0], {.operation = RAR_TEST});
  EXPECT_EQ(full.commentState, unsigned{RAR_CMT_READ});
  EXPECT_EQ(full.comment, text);

  // A buffer too small still gets what fits (NUL-terminated) and says so.
  const RunResult small = runArchive(withComment[0], {.operation = RAR_TEST, .commentBufferSize = 8});
  EXPECT_EQ(small.commentState, unsigned{RAR_SMALL_BUF});
  // Eight bytes hold seven characters and the NUL, so "Welcome" is what remains.
  EXPECT_EQ(small.comment, text.substr(0, 7));

  // Having no comment is a state of its own and not an error: the entries must still run through
  // to the normal end.
  const RunResult none = runArchive(without[0], {.operation = RAR_TEST});
  EXPECT_EQ(none.commentState, unsigned{RAR_CMT_NONE});
  EXPECT_EQ(none.comment, "");
  EXPECT_EQ(none.endCode, RAR_END_ARCHIVE);
}

TEST(RarProcess, SkipAndTestWriteNothing) {
  for (int operation : {RAR_SKIP, RAR_TEST}) {
    SCOPED_TRACE(operation);
    TempDir dir;
    // A destination is passed although neither operation should use it, so that a stray write
    // would show up in the listing below.
    const RunResult run = runArchive(fixture("test_read_format_rar_binary_data.rar"),
                                     {.operation = operation, .destination = dir.path()});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    ASSERT_EQ(run.entries.size(), 2u);
    // Skipping an entry counts as success, just as testing it does.
    for (const EntryResult& e : run.entries) EXPECT_EQ(e.result, RAR_SUCCESS);
    EXPECT_TRUE(listTree(dir.path()).empty());
    // Testing decodes every byte; skipping decodes none.
    EXPECT_EQ(callbackLog().bytes, operation == RAR_TEST ? 1048576u + 32618u : 0u);
  }
}

TEST(RarProcess, DestNameWritesExactlyThere) {
  TempDir dir;
  const auto volumes = rar4::write(dir / "one", {rar4::Entry::file("deep/inside/name.txt", "payload")});
  // Calls the C functions directly, because this test needs the fourth argument of processFile,
  // the full target path, with no destination folder given. The order is open, read a header,
  // process that entry, read the next header, close.
  const Library& lib = Library::get();
  RAROpenArchiveData open{};
  open.ArcName = volumes[0].c_str();
  open.OpenMode = RAR_OM_EXTRACT;
  void* h = lib.openArchive(&open);
  ASSERT_NE(h, nullptr);
  RARHeaderData header{};
  ASSERT_EQ(lib.readHeader(h, &header), RAR_SUCCESS);
  // The folder "renamed" does not exist yet, so the call has to create it. The string is not const
  // because the interface takes a writable char pointer.
  std::string target = dir / "renamed/other.txt";
  EXPECT_EQ(lib.processFile(h, RAR_EXTRACT, nullptr, target.data()), RAR_SUCCESS);
  // The archive has one entry, so once that is processed the next header read must report the end.
  EXPECT_EQ(lib.readHeader(h, &header), RAR_END_ARCHIVE);
  EXPECT_EQ(lib.closeArchive(h), RAR_SUCCESS);
  EXPECT_EQ(readFile(target), "payload");
  // The given path replaces the entry's own completely: its folders must not appear either.
  EXPECT_FALSE(fs::exists(dir / "deep"));
}

TEST(RarProcess, HeaderReadWithoutProcessingMovesOn) {
  TempDir dir;
  const auto volumes = rar4::write(dir / "seq", {rar4::Entry::file("1.txt", "one"), rar4::Entry::file("2.txt", "two")});
  const Library& lib = Library::get();
  // OpenMode is left at zero, unlike in the test above, and extraction is still expected to work.
  RAROpenArchiveData open{};
  open.ArcName = volumes[0].c_str();
  void* h = lib.openArchive(&open);
  ASSERT_NE(h, nullptr);
  RARHeaderData header{};
  ASSERT_EQ(lib.readHeader(h, &header), RAR_SUCCESS);
  // No processFile call in between: the second read has to pass over the data of 1.txt by itself
  // and land on the next header.
  ASSERT_EQ(lib.readHeader(h, &header), RAR_SUCCESS);
  EXPECT_STREQ(header.FileName, "2.txt");
  std::string dest = dir / "out";
  EXPECT_EQ(lib.processFile(h, RAR_EXTRACT, dest.data(), nullptr), RAR_SUCCESS);
  // One header allows one processFile call. The second finds no entry waiting and must be refused,
  // not repeat the first or go on to another entry.
  EXPECT_EQ(lib.processFile(h, RAR_EXTRACT, dest.data(), nullptr), RAR_BAD_CALL);
  lib.closeArchive(h);
  // Read after closing; the refused second call must not have harmed the file that the first one
  // wrote.
  EXPECT_EQ(readFile(dir / "out/2.txt"), "two");
}

TEST(RarEncrypted, EntriesFailWithTheEncryptedCode) {
  struct Row {
    const char* archive;
    std::set<std::string> encrypted;
    std::set<std::string> plain;
  } rows[] = {
      {"test_read_format_rar4_encrypted.rar", {"b.txt", "d.txt"}, {"a.txt", "c.txt"}},
      {"test_read_format_rar5_encrypted.rar", {"b.txt", "d.txt"}, {"a.txt", "c.txt"}},
      {"test_read_format_rar_encryption_data.rar", {"foo.txt", "bar.txt"}, {}},
      {"test_read_format_rar_encryption_partially.rar", {"foo.txt"}, {"bar.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.archive);
    TempDir dir;
    // The run goes on after a failure, because in these archives encrypted and plain entries can
    // be mixed and the plain ones behind a failure must still come out.
    const RunResult run =
        runArchive(fixture(row.archive), {.destination = dir.path(), .stopOnFailure = false});
    EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
    // Each listed entry has to be reported, the ones that could not be extracted included.
    EXPECT_EQ(run.entries.size(), row.encrypted.size() + row.plain.size());
    for (const EntryResult& e : run.entries) {
      SCOPED_TRACE(e.name);
      const bool encrypted = row.encrypted.count(e.name) != 0;
      // The header already announces the encryption, so a caller can tell before it tries to
      // process the entry.
      EXPECT_EQ(e.header.Flags & RAR_HDR_PASSWORD, encrypted ? unsigned{RAR_HDR_PASSWORD} : 0u);
      EXPECT_EQ(e.result, encrypted ? RAR_ENCRYPTED : RAR_SUCCESS);
      // A refused entry must leave nothing behind, not even an empty file.
      EXPECT_EQ(fs::exists(dir / e.name), !encrypted);
    }
  }
  // Encrypted headers: not even a name can be read.
  const RunResult headers = runArchive(fixture("test_read_format_rar_encryption_header.rar"), {});
  // The archive itself opens; it is reading the first header that fails, so the error arrives as
  // the end code and there are no entries.
  EXPECT_EQ(headers.openResult, RAR_SUCCESS);
  EXPECT_TRUE(headers.entries.empty());
  EXPECT_EQ(headers.endCode, RAR_ENCRYPTED);
}

TEST(RarDamage, DamagedDataFailsAndLeavesNoFile) {
  TempDir dir;
  const auto corrupt = rar4::write(dir / "corrupt", {rar4::Entry::generated("stored.bin", 300000, 5)},
                                   {.corruptEntry = 0});
  // Without the volume flag libarchive ends the split file after its first
  // piece and reports success.
  const auto dropped = rar4::write(dir / "dropped", {rar4::Entry::generated("split.bin", 300000, 6)},
                                   {.volumeSize = 100000, .dropVolumeFlag = true});
  struct Row {
    const char* fault;
    std::string archive;
    int expected;
  } rows[] = {
      {"stored_entry_with_bad_crc", corrupt[0], RAR_BAD_DATA},
      {"volume_flag_missing_truncates", dropped[0], RAR_EREAD},
      // Damaged RAR 5 headers that make bsdtar loop forever.
      {"rar5_garbage_headers", fixture("test_read_format_rar5_dirdata.rar"), RAR_BAD_DATA},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    TempDir out;
    for (int operation : {RAR_TEST, RAR_EXTRACT}) {
      const RunResult run = runArchive(row.archive, {.operation = operation, .destination = out.path()});
      EXPECT_EQ(run.endCode, row.expected);
      // The damage ends the run at the entry, or (where the decoder sees it
      // in the headers already) at the header read.
      if (!run.entries.empty()) {
        EXPECT_EQ(run.entries.back().result, row.expected);
      }
      EXPECT_EQ(listTree(out.path()), std::vector<std::string>{});
    }
  }
}

// libarchive's failures are told apart by the error number it records and
// by whether the input ran out under it, never by the wording of its
// messages (which differ between its RAR 4 and RAR 5 readers): a set cut
// short is a read error, data that makes no sense is damage. A single
// volume cut short is found damaged by our own header walk first.
TEST(RarDamage, AFailureIsToldByWhatWentWrongNotByItsWording) {
  TempDir dir;
  const std::string whole = readFile(fixture("test_read_format_rar_binary_data.rar"));
  // The range scrambled below ends at 420000, so the file has to reach well beyond it for the
  // indexing to stay in bounds.
  ASSERT_GT(whole.size(), 600000u);
  std::string scrambled = whole;
  // Changes every byte, and in the same way on each run: a byte x would stay the same only if 30x
  // + 7 were a multiple of 256, but that sum is odd. A zero, for instance, becomes 7.
  for (size_t i = 400000; i < 420000; ++i) scrambled[i] = static_cast<char>(scrambled[i] * 31 + 7);
  writeFile(dir / "cut.rar", whole.substr(0, whole.size() / 2));
  writeFile(dir / "scrambled.rar", scrambled);
  // Sets whose last volume is cut short.
  for (const char* set : {"rar5_set", "rar4_stored_set"}) {
    // The sets are copied because one volume of each is cut below and the fixtures must stay
    // whole. All volumes go into one folder under their own names, so that the later ones can be
    // found from the first.
    fs::create_directories(dir / set);
    for (const auto& v : fs::directory_iterator(fixture(""))) {
      const std::string name = v.path().filename().string();
      // rfind with position 0 tests for a prefix. The added dot keeps out files whose names merely
      // begin with the set's name, such as a "rar5_set2.rar".
      if (name.rfind(std::string(set) + ".", 0) == 0) fs::copy_file(v.path(), fs::path(dir / set) / name);
    }
  }
  auto cut = [](const std::string& path, size_t keep) {
    // The whole file is in memory before the same path is written again, so reading and writing do
    // not overlap.
    const std::string data = readFile(path);
    writeFile(path, data.substr(0, std::min(keep, data.size())));
  };
  // A hundred bytes remain, so the volume can still be found and opened, but its data ends early.
  // That is a different case from a volume that is not there at all.
  cut(dir / "rar5_set/rar5_set.r06", 100);
  cut(dir / "rar4_stored_set/rar4_stored_set.r08", 100);
  struct Row {
    const char* fault;
    std::string archive;
    int expected;
  } rows[] = {
      {"compressed data cut short", dir / "cut.rar", RAR_BAD_DATA},
      {"compressed data scrambled", dir / "scrambled.rar", RAR_BAD_DATA},
      {"rar5 last volume cut", dir / "rar5_set/rar5_set.rar", RAR_EREAD},
      {"rar4 last volume cut", dir / "rar4_stored_set/rar4_stored_set.rar", RAR_EREAD},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    TempDir out;
    const RunResult run = runArchive(row.archive, {.destination = out.path()});
    // The damage lies behind the first headers, so opening must succeed and the failure belong to
    // an entry.
    EXPECT_EQ(run.openResult, RAR_SUCCESS);
    EXPECT_EQ(run.endCode, row.expected);
    ASSERT_FALSE(run.entries.empty());
    EXPECT_EQ(run.entries.back().result, row.expected);
  }
}

// Entries that libarchive and our own header walk see differently: whatever
// libarchive makes of them, the header's CRC and size judge the data, and
// the run never ends as if all was well.
TEST(RarDamage, EntriesTheTwoReadersSeeDifferentlyFail) {
  TempDir dir;
  // The length is given because a string built from the bare literal would end at the NUL and hold
  // just "a". All seven bytes have to reach the header.
  const std::string nul("a\0b.txt", 7);
  rar5::save(dir / "rar5_nul.rar", rar5::archive({{.name = nul, .content = "hello"}}));
  struct Row {
    const char* fault;
    std::string archive;
    std::string failing;  // the name the failing entry is reported under
    std::vector<std::string> written;
  } rows[] = {
      // libarchive cuts the name at the NUL byte.
      {"rar4_nul_byte_in_name", rar4::write(dir / "nul", {rar4::Entry::hostile(nul, "hello")})[0], "a", {}},
      {"rar5_nul_byte_in_name", dir / "rar5_nul.rar", "a", {}},
      // libarchive runs the second entry's data on from the first's.
      {"same_name_twice_in_a_row",
       rar4::write(dir / "twice", {rar4::Entry::file("x", "hello"), rar4::Entry::file("x", "worldwide!")})[0],
       "x",
       {"x"}},
      // A RAR 4 link's data is its target: libarchive never checks it.
      {"link_target_with_a_bad_crc",
       rar4::write(dir / "link", {rar4::Entry::symlink("ln", "a.txt")}, {.corruptEntry = 0})[0], "ln", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    for (int operation : {RAR_TEST, RAR_EXTRACT}) {
      SCOPED_TRACE(operation);
      TempDir out;
      // A fresh folder for each operation, so whatever is listed below was written by this run
      // alone.
      const RunResult run = runArchive(row.archive, {.operation = operation, .destination = out.path()});
      EXPECT_EQ(run.endCode, RAR_BAD_DATA);
      EXPECT_TRUE(firstFailureIs(run, row.failing, RAR_BAD_DATA));
      // Testing must write nothing in any row. Extraction may leave only entries that succeeded
      // before the failure, which is the first "x" in the row with two equal names.
      EXPECT_EQ(listTree(out.path()), operation == RAR_EXTRACT ? row.written : std::vector<std::string>{});
    }
  }
  // The first of the two entries named alike is the one whose header holds.
  TempDir out;
  // Index 2 is the row same_name_twice_in_a_row, so this line has to follow if the table is
  // reordered.
  runArchive(rows[2].archive, {.destination = out.path()});
  // Exactly five bytes: neither the second entry's data run on behind them nor its text in their
  // place.
  EXPECT_EQ(readFile(out / "x"), "hello");
}

TEST(RarCancel, DataCallbackCancelKeepsTheOldFile) {
  TempDir dir;
  // Five MiB, so that the data arrives in several blocks and the cancel at block 2 falls inside
  // the entry.
  const auto volumes = rar4::write(dir / "big", {rar4::Entry::generated("payload.bin", 5 << 20, 9)});
  const std::string dest = dir / "out";
  fs::create_directories(dest);
  // The destination already holds a file of this name; a cancelled extraction must not have
  // truncated or replaced it.
  writeFile(dest + "/payload.bin", "previous version");

  callbackLog().cancelAtBlock = 2;
  const RunResult run = runArchive(volumes[0], {.destination = dest});
  // The log is shared by the whole test program, so the cancel is switched off again before any
  // check that could end the test early.
  callbackLog().cancelAtBlock = -1;

  ASSERT_EQ(run.entries.size(), 1u);
  EXPECT_EQ(run.entries[0].result, RAR_CANCELLED);
  // Neither a half-written payload nor a leftover temporary file.
  EXPECT_EQ(listTree(dest), std::vector<std::string>{"payload.bin"});
  EXPECT_EQ(readFile(dest + "/payload.bin"), "previous version");
}

// Sizes above 4 GiB: 64-bit headers, 32-bit fields holding the low half,
// and the entry after it found at an offset beyond 4 GiB. The big entry is
// zeros, kept as a hole in the archive file, and skipped (reading 4 GiB
// belongs in a benchmark).
TEST(RarHeader, EntryBeyondFourGiB) {
  TempDir dir;
  // 2^32 + 1000, so the low 32 bits are exactly 1000, the value both size fields must show below.
  // A reader that kept sizes in 32 bits would look for after.txt only 1000 bytes on, among the
  // zeros.
  const uint64_t size = (4ull << 30) + 1000;
  const auto volumes = rar4::write(dir / "huge", {rar4::Entry::zeroFilled("huge.bin", size),
                                                  rar4::Entry::file("after.txt", "still here")});
  const RunResult run = runArchive(volumes[0], {.destination = dir / "out", .skip = {"huge.bin"}});
  EXPECT_EQ(run.endCode, RAR_END_ARCHIVE);
  ASSERT_EQ(run.entries.size(), 2u);
  // A skipped entry still appears in the results and counts as a success.
  EXPECT_EQ(run.entries[0].result, RAR_SUCCESS);
  EXPECT_EQ(run.entries[0].header.UnpSize, 1000u);
  EXPECT_EQ(run.entries[0].header.PackSize, 1000u);
  EXPECT_EQ(run.entries[1].result, RAR_SUCCESS);
  // Getting this text back proves that the seek past the big entry landed on the right byte.
  EXPECT_EQ(readFile(dir / "out/after.txt"), "still here");
}
