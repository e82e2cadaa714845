// TdRar over our RAR library, on real archives: what the events report,
// in which order, and how every run ends.

#include "TestUtils.h"
#include "install/RTdunRar.h"
#include "platform/SysUtils.h"
#include "tools/writers/rar4_writer.h"

#include <gtest/gtest.h>

namespace {

// Runs TdRar::Extract on archives that rar4::write builds on the spot or that lie under kFixtures,
// and compares the return code, the events and the files written. A test sets Archivefilename,
// perhaps replaces a handler, then calls Extract(); the handlers from SetUp put names into Log and
// codes into Errors as the run goes. Return code and Errors are checked apart because they can
// differ: a normal end gives 10 in both, while a stop gives 255 and no error event. Where a test
// runs Extract() again, it clears the logs or the target folder if old contents would spoil the
// next check.
const std::string kFixtures = std::string(TEST_FIXTURES_DIR) + "/rar/";

// A component wired to a log of everything it reports.
struct RarRun : ::testing::Test {
  // Declared before Rar and so destroyed after it: the folder object outlives the component that
  // works in it.
  TScratchDir Work;
  TdRar Rar{nullptr};
  std::vector<std::string> Log;
  // Codes from OnError in order of arrival. A successful run adds one too, since its end is
  // reported as 10.
  std::vector<int32_t> Errors;

  void SetUp() override {
    // The folder and the file name of the library are separate settings; the name is left at its
    // default here.
    Rar.Path2UnrarDll = SUPPORT_FILES_DIR;
    Rar.TargetDirectory = Work / "out";
    std::filesystem::create_directories(Rar.TargetDirectory);
    Rar.OnError = [this](TComponent* S, int32_t E) {
      EXPECT_EQ(S, &Rar);
      Errors.push_back(E);
    };
    Rar.OnExtracting = [this](TComponent*, TRARHeaderData H) { Log.push_back(std::string("extracting ") + H.FileName); };
    Rar.OnExtract = [this](TComponent*, TRARHeaderData H, bool Ok) {
      Log.push_back(std::string("extracted ") + H.FileName + (Ok ? "" : " FAILED"));
    };
  }
  std::string Archive(const std::vector<rar4::Entry>& Entries, const rar4::Options& O = {}) {
    // The writer returns a list of paths; the first one is where a run has to start.
    return rar4::write(Work / "a", Entries, O).front();
  }
  std::string Out(const std::string& Name) const { return Rar.TargetDirectory + "/" + Name; }
};

TEST_F(RarRun, ExtractsEveryEntryAndEndsWithTen) {
  // Folders and empty files are included because they carry no data, yet must still give the same
  // pair of events as a file with contents.
  Rar.Archivefilename = Archive({rar4::Entry::folder("docs"), rar4::Entry::file("docs/readme.txt", "hello"),
                                 rar4::Entry::file("empty.txt", "")});
  EXPECT_EQ(Rar.Extract(), 10);
  EXPECT_EQ(Errors, (std::vector<int32_t>{10}));
  EXPECT_EQ(Log, (std::vector<std::string>{"extracting docs", "extracted docs", "extracting docs/readme.txt",
                                           "extracted docs/readme.txt", "extracting empty.txt", "extracted empty.txt"}));
  EXPECT_EQ(ReadAll(Out("docs/readme.txt")), "hello");
  EXPECT_TRUE(std::filesystem::exists(Out("empty.txt")));
}

TEST_F(RarRun, AnEmptyArchiveReportsOnlyItsEnd) {
  bool CommentSeen = false;
  // The handler runs even though this archive has no comment, so being called does not prove that
  // there is a comment.
  Rar.OnComment = [&](TComponent*, const TComment&) { CommentSeen = true; };
  Rar.Archivefilename = Archive({});
  EXPECT_EQ(Rar.Extract(), 10);
  EXPECT_EQ(Errors, (std::vector<int32_t>{10}));
  EXPECT_TRUE(Log.empty());
  EXPECT_TRUE(CommentSeen);
}

TEST_F(RarRun, TheCommentArrivesOnceBeforeTheEntries) {
  std::string Comment;
  Rar.OnComment = [&](TComponent*, const TComment& C) {
    // The text is taken by its size, not up to a terminator. The comparison below holds only if
    // CmtSize leaves out any closing NUL.
    Comment.assign(C.CmtBuf, C.CmtSize);
    Log.push_back("comment");
  };
  rar4::Options O;
  O.comment = "Greetings from the release group";
  Rar.Archivefilename = Archive({rar4::Entry::file("a.txt", "a")}, O);
  EXPECT_EQ(Rar.Extract(), 10);
  EXPECT_EQ(Comment, O.comment);
  EXPECT_EQ(Log.front(), "comment");
}

TEST_F(RarRun, FilesToProcessPicksEntriesWithoutRegardToCase) {
  TStringList Wanted;
  Wanted.Add("DOCS/README.TXT");
  Rar.SetFilesToProcess(Wanted);
  Wanted.Add("other");  // the component keeps its own copy
  Rar.Archivefilename = Archive({rar4::Entry::file("a.txt", "a"), rar4::Entry::file("docs/readme.txt", "r")});
  EXPECT_EQ(Rar.Extract(), 10);
  // An entry that is not wanted is still announced by OnExtracting, but gets no OnExtract. Code
  // that pairs the two events must allow for that.
  EXPECT_EQ(Log, (std::vector<std::string>{"extracting a.txt", "extracting docs/readme.txt", "extracted docs/readme.txt"}));
  EXPECT_FALSE(std::filesystem::exists(Out("a.txt")));
  EXPECT_EQ(ReadAll(Out("docs/readme.txt")), "r");
  // The count is still 1 after the run: neither the later Add to Wanted nor the extraction itself
  // changed the component's list.
  EXPECT_EQ(Rar.FilesToProcess().Count(), 1);
}

// An archive stores '\\' or '/' between folder names, and a list of wanted
// names may be written either way.
TEST_F(RarRun, FilesToProcessMatchesEitherSeparator) {
  // As the labels tell, Entry::file stores backslashes for the slashes it is given, while
  // Entry::hostile keeps the name as written. That is how both stored forms are produced.
  const struct { const char* Fault; rar4::Entry Stored; const char* Wanted; } Cases[] = {
      {"backslash wanted, backslash stored", rar4::Entry::file("docs/sub/readme.txt", "r"), "docs\\sub\\readme.txt"},
      {"backslash wanted, slash stored", rar4::Entry::hostile("docs/sub/readme.txt", "r"), "DOCS\\SUB\\README.TXT"},
      {"slash wanted, backslash stored", rar4::Entry::file("docs/sub/readme.txt", "r"), "docs/sub/readme.txt"},
      {"mixed wanted", rar4::Entry::hostile("docs\\sub\\readme.txt", "r"), "docs/sub\\readme.txt"},
  };
  for (const auto& C : Cases) {
    // Without a fresh folder, the readme.txt of the previous case would satisfy the check even if
    // this case extracted nothing.
    std::filesystem::remove_all(Rar.TargetDirectory);
    std::filesystem::create_directories(Rar.TargetDirectory);
    TStringList Wanted;
    Wanted.Add(C.Wanted);
    Rar.SetFilesToProcess(Wanted);
    Rar.Archivefilename = Archive({rar4::Entry::file("other.txt", "o"), C.Stored});
    EXPECT_EQ(Rar.Extract(), 10) << C.Fault;
    EXPECT_EQ(ReadAll(Out("docs/sub/readme.txt")), "r") << C.Fault;
    EXPECT_FALSE(std::filesystem::exists(Out("other.txt"))) << C.Fault;
  }
}

TEST_F(RarRun, AnExistingFolderIsAnErrorOnlyWhenAskedFor) {
  Rar.Archivefilename = Archive({rar4::Entry::folder("docs"), rar4::Entry::file("after.txt", "x")});
  std::filesystem::create_directories(Out("docs"));
  EXPECT_EQ(Rar.Extract(), 10);
  EXPECT_EQ(Log[1], "extracted docs");

  Log.clear();
  Errors.clear();
  Rar.ErrorOnDirExists = true;
  // The folder exists from the first run, so the same archive now ends with 16, the file create
  // error, instead of going on to after.txt.
  EXPECT_EQ(Rar.Extract(), 16);
  EXPECT_EQ(Log[1], "extracted docs FAILED");
  EXPECT_EQ(Errors, (std::vector<int32_t>{16}));
  EXPECT_EQ(Log.size(), 2u);  // the run ended at the folder
}

TEST_F(RarRun, StopEndsTheRunAtTheNextHeaderWithoutAMessage) {
  Rar.Archivefilename = Archive({rar4::Entry::file("1.txt", "1"), rar4::Entry::file("2.txt", "2")});
  Rar.OnExtract = [this](TComponent*, TRARHeaderData H, bool) {
    Log.push_back(H.FileName);
    Rar.Stop = true;
  };
  // A stop returns 255 like a cancel, but adds nothing to Errors. The run also resets Stop itself,
  // so that the next run is not ended by an old request.
  EXPECT_EQ(Rar.Extract(), 255);
  EXPECT_EQ(Log, (std::vector<std::string>{"extracting 1.txt", "1.txt"}));
  EXPECT_TRUE(Errors.empty());
  EXPECT_FALSE(Rar.Stop);
  EXPECT_FALSE(std::filesystem::exists(Out("2.txt")));

  // Set while idle: the next run ends at its first header, the one after works.
  Log.clear();
  // The handler above would set Stop again at the first entry, and the last run of this test could
  // not finish.
  Rar.OnExtract = nullptr;
  Rar.Stop = true;
  EXPECT_EQ(Rar.Extract(), 255);
  EXPECT_TRUE(Log.empty());
  EXPECT_FALSE(Rar.Stop);
  EXPECT_EQ(Rar.Extract(), 10);
  EXPECT_EQ(ReadAll(Out("2.txt")), "2");
}

// A stop asked for within an entry, whose next block the data handler
// refuses, ends the run as at a header read: no event for it, the request
// cleared, and nothing of the entry left (a refusal without a stop stays
// the library's failure: CancelFromTheProgressHandlerEndsWith255).
TEST_F(RarRun, AStopSeenByTheDataHandlerEndsTheRunWithinTheEntry) {
  // 4 << 20 is 4194304 bytes, large enough for data to be outstanding when the first block is
  // refused.
  Rar.Archivefilename = Archive({rar4::Entry::generated("big.bin", 4 << 20), rar4::Entry::file("2.txt", "2")});
  int Blocks = 0;
  Rar.OnProcessData = [&](TComponent*, unsigned char*, int32_t, int32_t) {
    if (++Blocks == 1) Rar.Stop = true;
    // Returning 0 refuses the block and 1 lets the run go on. Here the first call sets Stop and
    // refuses at once, so a second call would show up in Blocks.
    return Rar.Stop ? 0 : 1;
  };
  EXPECT_EQ(Rar.Extract(), 255);
  EXPECT_EQ(Blocks, 1);
  EXPECT_EQ(Log, (std::vector<std::string>{"extracting big.bin"}));
  EXPECT_TRUE(Errors.empty());
  EXPECT_FALSE(Rar.Stop);
  EXPECT_TRUE(std::filesystem::is_empty(Rar.TargetDirectory));
}

TEST_F(RarRun, OpenFailuresAreReportedTwice) {
  WriteAll(Work / "not.rar", "this is not an archive at all");
  // In both cases the result equals the last code reported. For a missing archive the open error
  // 15 comes first, then 101, which is also returned.
  const struct { const char* Fault; std::string Path; std::vector<int32_t> Errors; int32_t Result; } Cases[] = {
      {"missing archive", Work / "missing.rar", {15, 101}, 101},
      {"not a RAR archive", Work / "not.rar", {13, 13}, 13},
  };
  for (const auto& C : Cases) {
    Errors.clear();
    Rar.Archivefilename = C.Path;
    EXPECT_EQ(Rar.Extract(), C.Result) << C.Fault;
    EXPECT_EQ(Errors, C.Errors) << C.Fault;
  }
  // Both name an open failure: the second is no read error.
  EXPECT_EQ(TdRar::ErrorText(15) + " / " + TdRar::ErrorText(101), "File open error / The archive could not be opened");
}

TEST_F(RarRun, TheLibraryIsFoundWhateverTheFolderAndNameSpelling) {
  Rar.Archivefilename = Archive({rar4::Entry::file("a.txt", "a")});
  const struct { std::string Folder, Name; int32_t Result; } Cases[] = {
      {SUPPORT_FILES_DIR, "unrar.dll", 10},
      {std::string(SUPPORT_FILES_DIR) + "/", "unrar.dll", 10},
      {SUPPORT_FILES_DIR, "", 10},  // empty name means unrar.dll
      {SUPPORT_FILES_DIR, "UNRAR.DLL", 10},
      {Work.Path, "unrar.dll", -101},
      {INCOMPLETE_UNRAR_DIR, "incomplete_unrar.dll", -101},
  };
  for (const auto& C : Cases) {
    Errors.clear();
    Log.clear();
    Rar.Path2UnrarDll = C.Folder;
    Rar.NameofUnrarDll = C.Name;
    EXPECT_EQ(Rar.Extract(), C.Result) << C.Folder << " " << C.Name;
    EXPECT_EQ(Errors, std::vector<int32_t>{C.Result}) << C.Folder << " " << C.Name;
    if (C.Result == -101) {
      EXPECT_TRUE(Log.empty());
    }
  }
}

TEST_F(RarRun, ProgressCountsTheBytesOfEachEntry) {
  std::vector<std::pair<int32_t, int32_t>> Blocks;
  Rar.OnProcessData = [&](TComponent*, unsigned char*, int32_t Size, int32_t Position) {
    Blocks.emplace_back(Size, Position);
    return 1;
  };
  Rar.Archivefilename = Archive({rar4::Entry::generated("big.bin", 300000), rar4::Entry::file("small.txt", "abc")});
  EXPECT_EQ(Rar.Extract(), 10);
  ASSERT_FALSE(Blocks.empty());
  int64_t Sum = 0;
  for (const auto& [Size, Position] : Blocks) {
    // Position already includes the current block, so it equals Size just at the start of an
    // entry. For example, blocks of 200000 and 100000 bytes give positions 200000 and 300000; the
    // three bytes of small.txt then give 3 and restart the sum at 3.
    Sum = Position == Size ? Size : Sum + Size;  // a new entry starts from 0
    EXPECT_EQ(Position, Sum);
  }
  // Three is the length of "abc": the last position belongs to small.txt alone and not to the
  // whole archive.
  EXPECT_EQ(Blocks.back().second, 3);
}

TEST_F(RarRun, WithoutAProgressHandlerNothingIsCounted) {
  Rar.Archivefilename = Archive({rar4::Entry::file("a.txt", "abc")});
  EXPECT_EQ(Rar.Extract(), 10);
  // The entry has three bytes, so a position of 0 shows that counting depends on OnProcessData
  // being set.
  EXPECT_EQ(Rar.RunningPosition(), 0);
}

TEST_F(RarRun, CancelFromTheProgressHandlerEndsWith255) {
  Rar.OnProcessData = [](TComponent*, unsigned char*, int32_t, int32_t) { return 0; };
  Rar.Archivefilename = Archive({rar4::Entry::generated("big.bin", 300000)});
  EXPECT_EQ(Rar.Extract(), 255);
  // Unlike a stop through Rar.Stop, a bare refusal is reported as an error, and the partly written
  // file must be gone as well.
  EXPECT_EQ(Errors, (std::vector<int32_t>{255}));
  EXPECT_FALSE(std::filesystem::exists(Out("big.bin")));
}

TEST_F(RarRun, ADamagedEntryEndsTheRunWithItsFailure) {
  rar4::Options O;
  // The index counts from 0, so 1 damages bad.txt. The entry before it must stay on disk although
  // the run fails.
  O.corruptEntry = 1;
  Rar.Archivefilename = Archive({rar4::Entry::file("good.txt", "good"), rar4::Entry::file("bad.txt", "damaged")}, O);
  EXPECT_EQ(Rar.Extract(), 12);
  EXPECT_EQ(Errors, (std::vector<int32_t>{12}));
  EXPECT_EQ(Log.back(), "extracted bad.txt FAILED");
  EXPECT_EQ(ReadAll(Out("good.txt")), "good");
}

TEST_F(RarRun, AnEntryLeavingTheTargetFolderEndsTheRunUnwritten) {
  // The names cover a plain climb, an absolute path, a backslash as separator and a climb hidden
  // behind a folder: from out, a/../../escape.txt leads to the scratch folder itself.
  for (const std::string Name : {"../escape.txt", "/tmp/abs.txt", "..\\escape.txt", "a/../../escape.txt"}) {
    Errors.clear();
    Rar.Archivefilename = Archive({rar4::Entry::hostile(Name, "evil"), rar4::Entry::file("after.txt", "x")});
    EXPECT_EQ(Rar.Extract(), 16) << Name;
    EXPECT_EQ(Errors, (std::vector<int32_t>{16})) << Name;
    EXPECT_FALSE(std::filesystem::exists(Work / "escape.txt")) << Name;
    // The bad entry is not merely skipped: the run ends there, so the harmless entry behind it is
    // not written either.
    EXPECT_FALSE(std::filesystem::exists(Out("after.txt"))) << Name;
  }
}

TEST_F(RarRun, AnEncryptedEntryFailsWithItsOwnMessage) {
  std::vector<std::string> Asked;
  Rar.OnReqPassword = [&](TComponent*, TRARHeaderData H, std::string& Password) {
    Asked.push_back(H.FileName);
    // The password arrives empty and the handler leaves it so. How often it is asked is not fixed;
    // the test requires at least one request.
    EXPECT_EQ(Password, "");
  };
  Rar.Archivefilename = kFixtures + "test_read_format_rar4_encrypted.rar";
  const int32_t Result = Rar.Extract();
  EXPECT_EQ(Result, 24);
  EXPECT_FALSE(Asked.empty());
  EXPECT_EQ(TdRar::ErrorText(24), "The archive is encrypted, and this installer cannot decrypt it");
}

TEST_F(RarRun, VolumeChangesArriveInOrder) {
  const struct { const char* Set; const char* First; int Volumes; } Cases[] = {
      {"RAR 4", "rar4_stored_set.rar", 10},
      {"RAR 5", "rar5_set.rar", 8},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Volumes;
    // The handler refers to the Volumes of this pass, so it has to be set anew for each set before
    // Extract() is called.
    Rar.OnVolumeChange = [&](TComponent*, char* Name, int32_t Mode) {
      EXPECT_EQ(Mode, RAR_VOL_NOTIFY);
      Volumes.push_back(std::filesystem::path(Name).filename().string());
      return 1;
    };
    Errors.clear();
    std::filesystem::remove_all(Rar.TargetDirectory);
    std::filesystem::create_directories(Rar.TargetDirectory);
    Rar.Archivefilename = kFixtures + C.First;
    EXPECT_EQ(Rar.Extract(), 10) << C.Set;
    // The first volume is opened by its own path and is no change, so ten volumes give nine
    // events. This must stop the test on a mismatch, because the loop below indexes Volumes.
    ASSERT_EQ(static_cast<int>(Volumes.size()), C.Volumes - 1) << C.Set;
    for (int I = 0; I < C.Volumes - 1; ++I) {
      char Expected[32];
      // Numbering starts at 0 with the second volume: the set of ten runs from .r00 to .r08.
      std::snprintf(Expected, sizeof Expected, ".r%02d", I);
      EXPECT_NE(Volumes[I].find(Expected), std::string::npos) << Volumes[I];
    }
  }
}

TEST_F(RarRun, AnErrorRaisedByAHandlerReleasesTheArchiveAndLibrary) {
  Rar.Archivefilename = Archive({rar4::Entry::generated("a.bin", 100000), rar4::Entry::file("b.txt", "b")});
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not fit the handler.
  Rar.OnProcessData = [](TComponent*, unsigned char*, int32_t, int32_t) -> int32_t { throw Exception("handler failed"); };
  EXPECT_THROW(Rar.Extract(), Exception);
  Rar.OnProcessData = nullptr;
  // The first throw comes out of the data callback, this one from between entries. Both must pass
  // through Extract() and leave the component ready for another run.
  Rar.OnExtract = [&](TComponent*, TRARHeaderData, bool) { throw Exception("extract handler failed"); };
  EXPECT_THROW(Rar.Extract(), Exception);
  Rar.OnExtract = nullptr;
  Errors.clear();
  EXPECT_EQ(Rar.Extract(), 10);  // a fresh run opens the archive again
  EXPECT_EQ(Errors, (std::vector<int32_t>{10}));
}

TEST_F(RarRun, ASecondRunInsideARunIsRefused) {
  Rar.Archivefilename = Archive({rar4::Entry::file("a.txt", "a"), rar4::Entry::file("b.txt", "b")});
  bool Refused = false;
  Rar.OnExtract = [&](TComponent*, TRARHeaderData, bool) {
    try {
      // The nested call must throw. It is caught inside the handler, so the outer run goes on and
      // still has to deliver b.txt.
      Rar.Extract();
    } catch (const Exception&) {
      Refused = true;
    }
  };
  EXPECT_EQ(Rar.Extract(), 10);
  EXPECT_TRUE(Refused);
  EXPECT_EQ(ReadAll(Out("b.txt")), "b");
}

TEST(RarErrorText, Table) {
  const struct { int32_t Code; const char* Text; } Cases[] = {
      {10, "End of archive, All Done !"}, {11, "Not enough memory to initialize data structures"},
      {12, "CRC error, data damaged"}, {13, "File is not a valid RAR archive"},
      {14, "Unknown comment format"}, {15, "File open error"},
      {16, "File create error, either a ReadOnly-File or a directory that already exists..."},
      {17, "File close error"}, {18, "Read error"}, {19, "Write error"},
      {20, "Buffer is too small for comment"}, {100, "End of archive, All Done !"},
      {101, "The archive could not be opened"},
      {255, "Decompression Canceled by user !"}, {-101, "Unable to load Unrar.Dll..."},
      {0, "Unknown error !\rCode :0"}, {-7, "Unknown error !\rCode :-7"}, {21, "Unknown error !\rCode :21"},
  };
  for (const auto& C : Cases) {
    // Starting from a filled string shows that GetErrorText replaces the text instead of appending
    // to it.
    std::string Text = "previous";
    TdRar::GetErrorText(C.Code, Text);
    EXPECT_EQ(Text, C.Text) << C.Code;
  }
}

}  // namespace
