// The one shape of an extraction, on real archives through the real
// libraries: every case runs on a RAR and an ACE release alike.

#include "TestUtils.h"
#include "tools/writers/ace_writer.h"
#include "install/AceExtraction.h"
#include "install/RarExtraction.h"
#include "install/ReplaceCheck.h"
#include "install/SpaceCheck.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "tools/writers/rar4_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Writes a small release as RAR and ACE archives into scratch folders, extracts it through the
// common TExtraction interface and checks the files, the messages and the result. TFormat pairs an
// archive writer with a factory for the extraction, and the parameterised fixture calls both, so
// one test body serves either format while a recording view collects what the run reports. The
// later tests cover password prompts, the replace question and the arithmetic of free space. The
// ACE library and AceStopRequested are shared by the whole process: the library is prepared before
// the first ACE run, and the flag is cleared around each fixture test and before each password
// row.
const std::string kLibraries = std::string(SUPPORT_FILES_DIR) + "/";

// Where the RAR runs load UnRAR.dll from (each run loads it anew): the
// build's support folder, or a copy a plain user can reach.
std::string RarLibraryFolder = kLibraries;

struct TReleaseFile {
  std::string Name;  // '/'-separated
  std::string Data;
};

// The order matters: the cancel test counts on more.bin coming last, and the replace test expects
// data.bin before more.bin. The contents add up to 13 + 150000 + 90000 = 240013 bytes, which a
// volume size of 60000 has to split into more than two volumes.
const std::vector<TReleaseFile> kRelease = {
    {"docs/readme.txt", "read me first"},
    {"data.bin", acew::noise(150000, 1)},
    {"more.bin", acew::noise(90000, 2)},
};

// Counts file contents only; the "docs" folder entry that both writers add contributes nothing to
// the expected 240013.
uint64_t ReleaseSize() {
  uint64_t Sum = 0;
  for (const auto& F : kRelease) Sum += F.Data.size();
  return Sum;
}

// A view that keeps what the run said and answers its questions.
struct TRecordingView : TExtractionListener {
  std::vector<std::string> Told;
  uint64_t Done = 0;
  uint64_t Total = 0;
  // Empty unless a test sets it. It runs inside the extraction's own progress report, which lets a
  // test act in the middle of a run.
  std::function<void()> OnBytes;

  // Each report overwrites the one before, so after a run Done and Total hold the last figures
  // given.
  void RunBytes(const std::string&, uint64_t D, uint64_t T) override {
    Done = D;
    Total = T;
    if (OnBytes) OnBytes();
  }
  void Tell(const std::string& Text, TNoticeKind) override { Told.push_back(Text); }
  bool Confirm(const std::string&) override { return true; }
  bool AskPassword(const std::string&, std::string&) override { return false; }
};

// One archive format: how a release is written, and how it is extracted.
struct TFormat {
  const char* Name;
  std::function<std::vector<std::string>(const std::string& Base, size_t VolumeSize,
                                         const std::vector<TReleaseFile>& Files)>
      Write;
  std::function<std::unique_ptr<TExtraction>(TExtractionListener&, const std::string& FirstVolume)> Make;
  const char* DoneText;
};

// Keeps the TdRar alive for the extraction that works on it by reference. The base is initialised
// first, so *R is read while R still owns the object, and only then does ownership move into the
// member. Destruction goes the other way round: Rar is gone before the base destructor runs, so
// that destructor must not use it.
struct TRarRun : TRarExtraction {
  TRarRun(std::unique_ptr<TdRar> R, TExtractionListener& L)
      : TRarExtraction(*R, L, [] { return 1; }), Rar(std::move(R)) {}
  std::unique_ptr<TdRar> Rar;
};

const TFormat kRar = {
    "Rar",
    [](const std::string& Base, size_t VolumeSize, const std::vector<TReleaseFile>& Files) {
      std::vector<rar4::Entry> Entries = {rar4::Entry::folder("docs")};
      for (const auto& F : Files) Entries.push_back(rar4::Entry::file(F.Name, F.Data));
      rar4::Options O;
      O.volumeSize = VolumeSize;
      return rar4::write(Base, Entries, O);
    },
    [](TExtractionListener& L, const std::string& FirstVolume) -> std::unique_ptr<TExtraction> {
      auto Rar = std::make_unique<TdRar>(nullptr);
      Rar->Archivefilename = FirstVolume;
      Rar->Path2UnrarDll = RarLibraryFolder;
      Rar->NameofUnrarDll = "UnRAR.dll";
      return std::make_unique<TRarRun>(std::move(Rar), L);
    },
    "End of archive, All Done !",
};

// A named object with static lifetime, so it stays valid for every extraction made from it, even
// one that kept only a reference.
const std::string kNoPassword;

const TFormat kAce = {
    "Ace",
    [](const std::string& Base, size_t VolumeSize, const std::vector<TReleaseFile>& Files) {
      std::vector<acew::Entry> Entries = {acew::Entry::folder("docs")};
      for (const auto& F : Files) {
        std::string Stored = F.Name;
        std::replace(Stored.begin(), Stored.end(), '/', '\\');
        Entries.push_back(acew::Entry::file(Stored, F.Data));
      }
      acew::Options O;
      O.volumeSize = VolumeSize;
      return acew::write(Base, Entries, O);
    },
    [](TExtractionListener& L, const std::string& FirstVolume) -> std::unique_ptr<TExtraction> {
      // No library path is set here, unlike for RAR: the suite's set-up has already prepared the
      // ACE library for the process.
      auto Ace = std::make_unique<TAceExtraction>(L, kNoPassword);
      Ace->ArchivePath = FirstVolume;
      return Ace;
    },
    "Done extracting!",
};

struct Extraction : ::testing::TestWithParam<const TFormat*> {
  TScratchDir Work;
  TScratchDir Target;
  TRecordingView View;

  // Runs once before the suite's first test, for the RAR cases too, since both formats share this
  // fixture.
  static void SetUpTestSuite() { ASSERT_EQ(PrepareUnAce(kLibraries), ""); }
  // The flag outlives the fixture, so it is cleared on both sides of a test: a stop left over from
  // one run must not reach the next, in this suite or another.
  void SetUp() override { AceStopRequested = false; }
  void TearDown() override { AceStopRequested = false; }

  std::vector<std::string> Write(size_t VolumeSize = 0, const std::vector<TReleaseFile>& Files = kRelease) {
    return GetParam()->Write(Work / "release", VolumeSize, Files);
  }
  std::unique_ptr<TExtraction> Make(const std::string& FirstVolume) { return GetParam()->Make(View, FirstVolume); }
  // Each file of the release is either absent or whole: nothing half-written.
  void ExpectNothingHalfWritten() {
    for (const auto& F : kRelease) {
      if (std::filesystem::exists(Target / F.Name)) {
        EXPECT_TRUE(ReadAll(Target / F.Name) == F.Data) << F.Name;
      }
    }
    for (const auto& E : std::filesystem::recursive_directory_iterator(Target.Path)) {
      if (!E.is_regular_file()) continue;
      const std::string Name = std::filesystem::relative(E.path(), Target.Path).string();
      EXPECT_TRUE(std::any_of(kRelease.begin(), kRelease.end(), [&](const auto& F) { return F.Name == Name; }))
          << "left behind: " << Name;
    }
  }
};

TEST_P(Extraction, ListsTheUnpackedSizeWithoutExtracting) {
  const auto Volumes = Write(60000);
  ASSERT_GT(Volumes.size(), 2u);
  auto Run = Make(Volumes.front());
  const TReleaseSurvey Survey = SurveyRelease(*Run, Target.Path);
  ASSERT_TRUE(Survey.Listed);
  EXPECT_EQ(Survey.UnpackedSize, ReleaseSize());
  EXPECT_TRUE(std::filesystem::is_empty(Target.Path));
  EXPECT_TRUE(View.Told.empty()) << View.Told.front();
}

TEST_P(Extraction, ARunInstallsEveryFileAndEndsWithTheDoneSentence) {
  const auto Volumes = Write(60000);
  auto Run = Make(Volumes.front());
  // No listing before it: the run finds its total itself.
  const TExtractionResult Result = Run->Run(Target.Path, std::nullopt);
  EXPECT_EQ(Result.Outcome, TExtractionOutcome::Done);
  EXPECT_EQ(Result.Text, GetParam()->DoneText);
  EXPECT_EQ(View.Told, std::vector<std::string>{GetParam()->DoneText});
  for (const auto& F : kRelease) EXPECT_TRUE(ReadAll(Target / F.Name) == F.Data) << F.Name;
  // The run's bytes, against the total: what a percentage is made of.
  EXPECT_EQ(View.Done, ReleaseSize());
  EXPECT_EQ(View.Total, ReleaseSize());
}

TEST_P(Extraction, ACheckCountsItsBytesAgainstTheTotalAsARunDoes) {
  const auto Volumes = Write(60000);
  auto Run = Make(Volumes.front());
  EXPECT_EQ(Run->Test(std::nullopt).Outcome, TExtractionOutcome::Done);
  EXPECT_EQ(View.Done, ReleaseSize());
  EXPECT_EQ(View.Total, ReleaseSize());
  EXPECT_TRUE(std::filesystem::is_empty(Target.Path));
}

TEST_P(Extraction, FailuresEndTheRunWithTheSentenceTheyWereToldWith) {
  const struct {
    const char* Fault;
    std::function<std::string(const std::vector<std::string>& Volumes)> Spoil;
  } Cases[] = {
      {"a missing volume passes for done",
       [](const std::vector<std::string>& V) {
         EXPECT_GT(V.size(), 2u);
         std::filesystem::remove(V.at(1));
         return V.front();
       }},
      {"a missing archive passes for done", [this](const std::vector<std::string>&) { return Work / "absent"; }},
  };
  for (const auto& C : Cases) {
    std::filesystem::remove_all(Work.Path);
    std::filesystem::create_directories(Work.Path);
    View.Told.clear();
    auto Run = Make(C.Spoil(Write(60000)));
    const TExtractionResult Result = Run->Run(Target.Path, std::nullopt);
    EXPECT_EQ(Result.Outcome, TExtractionOutcome::Failed) << C.Fault;
    ASSERT_FALSE(View.Told.empty()) << C.Fault;
    EXPECT_EQ(Result.Text, View.Told.back()) << C.Fault;
    EXPECT_NE(Result.Text, GetParam()->DoneText) << C.Fault;
  }
}

TEST_P(Extraction, AnArchiveThatCannotBeListedHasNoSize) {
  auto Run = Make(Work / "absent");
  EXPECT_FALSE(SurveyRelease(*Run, Target.Path).Listed);
  EXPECT_TRUE(View.Told.empty());
}

TEST_P(Extraction, CancelStopsTheRunWithoutAHalfWrittenFile) {
  const auto Volumes = Write();
  auto Run = Make(Volumes.front());
  View.OnBytes = [&] { Run->Cancel(); };
  const TExtractionResult Result = Run->Run(Target.Path, std::nullopt);
  EXPECT_EQ(Result.Outcome, TExtractionOutcome::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(Target / "more.bin"));
  ExpectNothingHalfWritten();
}

// The stream is a temporary that closes at the end of the statement, so the data is on disk when
// the function returns. An existing file is truncated; a missing parent folder is not created, so
// callers make it first.
void WriteFile(const std::string& Path, const std::string& Data) {
  std::ofstream(Path, std::ios::binary) << Data;
}

// Every path below Folder, with its size, sorted.
std::vector<std::string> TreeOf(const std::string& Folder) {
  std::vector<std::string> Tree;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Folder)) {
    const bool File = E.is_regular_file(); // follows links; a dangling one is no file
    // The size is part of the entry, so a file overwritten with different-sized contents shows up
    // as a changed tree.
    Tree.push_back(E.path().string() + (File ? " " + std::to_string(E.file_size()) : ""));
  }
  // Directory iteration has no fixed order; without sorting, two equal trees could compare as
  // different.
  std::sort(Tree.begin(), Tree.end());
  return Tree;
}

// What stands in the target before a run decides which of the user's files
// the window asks about; finding them writes nothing.
TEST_P(Extraction, FilesToReplaceAreTheReleaseFilesAlreadyThere) {
  const auto Volumes = Write(60000);
  const struct {
    const char* Fault;
    std::function<void(const std::string& Target)> Place;
    std::vector<std::string> Replaced;  // below the target
  } Cases[] = {
      {"an empty folder asks", [](const std::string&) {}, {}},
      {"a file of the user's at a top-level name is missed",
       [](const std::string& T) { WriteFile(T + "/data.bin", "user's data"); }, {"data.bin"}},
      {"a name stored with the other separator is missed",
       [](const std::string& T) {
         std::filesystem::create_directories(T + "/docs");
         WriteFile(T + "/docs/readme.txt", "user's notes");
       },
       {"docs/readme.txt"}},
      {"a folder already there counts as a file replaced",
       [](const std::string& T) { std::filesystem::create_directories(T + "/docs"); }, {}},
      {"a link is followed instead of counted",
       [](const std::string& T) { std::filesystem::create_symlink("/nonexistent", T + "/more.bin"); }, {"more.bin"}},
      {"files come in another order than the archive's, or twice",
       [](const std::string& T) {
         WriteFile(T + "/more.bin", "x");
         WriteFile(T + "/data.bin", "y");
       },
       {"data.bin", "more.bin"}},
  };
  for (const auto& C : Cases) {
    std::filesystem::remove_all(Target.Path);
    std::filesystem::create_directories(Target.Path);
    C.Place(Target.Path);
    const std::vector<std::string> Before = TreeOf(Target.Path);
    std::vector<std::string> Expected;
    for (const std::string& Name : C.Replaced) Expected.push_back(Target / Name);
    auto Run = Make(Volumes.front());
    EXPECT_EQ(FilesToReplace(*Run, Target.Path), Expected) << C.Fault;
    // The window's one listing before a run: the same files, and the size.
    const TReleaseSurvey Survey = SurveyRelease(*Run, Target.Path);
    ASSERT_TRUE(Survey.Listed) << C.Fault;
    EXPECT_EQ(Survey.Replaced, Expected) << C.Fault;
    EXPECT_TRUE(Survey.Conflicts.empty()) << C.Fault;
    EXPECT_EQ(Survey.UnpackedSize, ReleaseSize()) << C.Fault;
    EXPECT_EQ(TreeOf(Target.Path), Before) << C.Fault << ": listing wrote into the target";
  }
  EXPECT_EQ(ReadAll(Target / "data.bin"), "y") << "listing replaced a file";
  EXPECT_TRUE(View.Told.empty());
  auto Absent = Make(Work / "absent");
  EXPECT_EQ(FilesToReplace(*Absent, Target.Path), std::nullopt);
  EXPECT_FALSE(SurveyRelease(*Absent, Target.Path).Listed);
}

// The check resolves names as the extraction does: a name it refuses writes
// nothing, so no file of the user's is asked about for it, even where one of
// that name stands in the target.
TEST_P(Extraction, FilesToReplaceLeaveOutTheNamesTheExtractionRefuses) {
  const std::vector<TReleaseFile> Hostile = {
      {"C:drive.bin", "a drive prefix"},
      {"docs/../../up.bin", "climbs out"},
      {"kept.bin", "an ordinary name"},
  };
  const auto Volumes = Write(0, Hostile);
  for (const char* Name : {"C:drive.bin", "kept.bin"}) WriteFile(Target / Name, "user's data");
  auto Run = Make(Volumes.front());
  EXPECT_EQ(FilesToReplace(*Run, Target.Path), std::vector<std::string>{Target / "kept.bin"});
}

// What would stop a run half-way is found from the listing, before the
// first write, and named: each case is one the run itself fails on.
TEST_P(Extraction, WhatWouldStopTheRunIsFoundBeforeAnythingIsWritten) {
  const auto Volumes = Write(60000);
  using K = TTargetConflict;
  const struct {
    const char* Fault;
    std::function<void(const std::string& Target)> Place;
    std::vector<TTargetConflict> Conflicts;  // paths below the target
  } Cases[] = {
      {"a file where the release has a folder is found only by the run",
       [](const std::string& T) { WriteFile(T + "/docs", "the user's file"); }, {{K::NotAFolder, "docs"}}},
      {"a link where the release has a folder is taken for a folder",
       [](const std::string& T) {
         std::filesystem::create_directories(T + "/elsewhere");
         std::filesystem::create_directory_symlink(T + "/elsewhere", T + "/docs");
       },
       {{K::NotAFolder, "docs"}}},
      {"a folder where the release has a file is found only by the run",
       [](const std::string& T) { std::filesystem::create_directories(T + "/data.bin/inside"); },
       {{K::AFolder, "data.bin"}}},
      {"a read-only folder the release writes into is found only by the run",
       [](const std::string& T) {
         std::filesystem::create_directories(T + "/docs");
         ::chmod((T + "/docs").c_str(), 0555);
       },
       {{K::NotWritable, "docs"}}},
      {"a read-only target is found only by the run", [](const std::string& T) { ::chmod(T.c_str(), 0555); },
       {{K::NotWritable, ""}}},
  };
  // The listing and the run as a plain user: root may write anywhere. The
  // RAR library is loaded at each listing and run, from a copy the plain
  // user reaches wherever the build folder lies (a clone may sit below a
  // folder only its owner may enter).
  ::chmod(Work.Path.c_str(), 0755);
  std::filesystem::create_directories(Work / "lib");
  std::filesystem::copy_file(kLibraries + "UnRAR.dll", Work / "lib/UnRAR.dll");
  ::chmod((Work / "lib").c_str(), 0755);
  ::chmod((Work / "lib/UnRAR.dll").c_str(), 0755);
  struct TLibraryCopy {
    TLibraryCopy(const std::string& Folder) { RarLibraryFolder = Folder + "/"; }
    ~TLibraryCopy() { RarLibraryFolder = kLibraries; }
  } LibraryCopy(Work / "lib");
  for (const auto& C : Cases) {
    ::chmod(Target.Path.c_str(), 0700);
    std::filesystem::remove_all(Target.Path);
    std::filesystem::create_directories(Target.Path);
    ::chmod(Target.Path.c_str(), 0777);
    C.Place(Target.Path);
    std::vector<TTargetConflict> Expected;
    for (const auto& E : C.Conflicts) Expected.push_back({E.Kind, E.Path.empty() ? Target.Path : Target / E.Path});
    auto Run = Make(Volumes.front());
    TPlainUser User;
    const std::vector<std::string> Before = TreeOf(Target.Path);
    const TReleaseSurvey Survey = SurveyRelease(*Run, Target.Path);
    EXPECT_TRUE(Survey.Listed) << C.Fault;
    EXPECT_EQ(Survey.Conflicts, Expected) << C.Fault;
    EXPECT_EQ(TreeOf(Target.Path), Before) << C.Fault << ": the check wrote into the target";
    // The run meets it too: the check refuses no run that would succeed.
    EXPECT_EQ(Run->Run(Target.Path, std::nullopt).Outcome, TExtractionOutcome::Failed) << C.Fault;
  }
  ::chmod(Target.Path.c_str(), 0700);
  ::chmod((Target / "docs").c_str(), 0700);
  // In an empty folder nothing stands in the way.
  std::filesystem::remove_all(Target.Path);
  std::filesystem::create_directories(Target.Path);
  auto Run = Make(Volumes.front());
  EXPECT_TRUE(SurveyRelease(*Run, Target.Path).Conflicts.empty());
}

// A release that cannot be listed to its end (a volume missing after the
// first) still says which of the user's files the entries before the
// failure would replace: a run writes those before it fails.
TEST_P(Extraction, AReleaseListedOnlyInPartStillNamesTheFilesItWouldReplace) {
  const auto Volumes = Write(60000);
  ASSERT_GT(Volumes.size(), 2u);
  std::filesystem::remove(Volumes.back());
  std::filesystem::create_directories(Target / "docs");
  WriteFile(Target / "docs/readme.txt", "the user's notes");
  auto Run = Make(Volumes.front());
  const TReleaseSurvey Survey = SurveyRelease(*Run, Target.Path);
  EXPECT_FALSE(Survey.Listed);
  EXPECT_EQ(Survey.Replaced, std::vector<std::string>{Target / "docs/readme.txt"});
  EXPECT_EQ(ReadAll(Target / "docs/readme.txt"), "the user's notes");
}

// The parameters are pointers to constants of static lifetime. The format's name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Formats, Extraction, ::testing::Values(&kRar, &kAce),
                         [](const auto& Info) { return std::string(Info.param->Name); });

// A volume set whose last volumes are missing, cut between two entries:
// no ACE header marks a set's last volume, so only the release's volume
// count ("[Genaral] Disks") shows the set is short; RAR's end-of-archive
// header says whether a volume follows. Either way the run fails naming
// the first missing volume, and never ends with the done sentence.
struct TCutSet {
  const char* Name;
  // Writes the set into Folder; its volumes, first first.
  std::function<std::vector<std::string>(const std::string& Folder)> Write;
  std::function<std::unique_ptr<TExtraction>(TExtractionListener&, const std::string& First, int32_t Volumes)> Make;
  const char* DoneText;
  // Whether the run's sentences name the missing volume (the RAR
  // component's text for it is the library's "File open error").
  bool Named;
};

std::vector<std::string> CopiedFixtureSet(const std::string& Folder, const std::string& Stem) {
  std::vector<std::string> Volumes;
  for (const auto& E : std::filesystem::directory_iterator(std::string(TEST_FIXTURES_DIR) + "/rar"))
    if (E.path().stem() == Stem) Volumes.push_back(Folder + "/" + E.path().filename().string());
  // name.rar, then name.r00, name.r01, ...
  std::sort(Volumes.begin(), Volumes.end(), [](const std::string& A, const std::string& B) {
    const bool AFirst = A.size() >= 4 && A.compare(A.size() - 4, 4, ".rar") == 0;
    const bool BFirst = B.size() >= 4 && B.compare(B.size() - 4, 4, ".rar") == 0;
    return AFirst != BFirst ? AFirst : A < B;
  });
  for (const std::string& V : Volumes)
    std::filesystem::copy_file(std::string(TEST_FIXTURES_DIR) + "/rar/" + std::filesystem::path(V).filename().string(), V);
  return Volumes;
}

std::unique_ptr<TExtraction> MakeRar(TExtractionListener& L, const std::string& First, int32_t) {
  return kRar.Make(L, First);
}

std::unique_ptr<TExtraction> MakeAce(TExtractionListener& L, const std::string& First, int32_t Volumes) {
  auto Ace = std::make_unique<TAceExtraction>(L, kNoPassword);
  Ace->ArchivePath = First;
  Ace->ReleaseVolumes = Volumes;
  return Ace;
}

// Stored entries of 900 bytes in volumes of 1000: each volume ends between
// two entries.
std::vector<std::string> AceOneEntryPerVolume(const std::string& Folder, bool UpperCase) {
  std::vector<acew::Entry> Entries;
  for (int I = 0; I < 4; ++I)
    Entries.push_back(acew::Entry::file(std::string(1, static_cast<char>('a' + I)) + ".bin",
                                        acew::noise(900, static_cast<unsigned>(60 + I)), 0));
  acew::Options O;
  O.volumeSize = 1000;
  O.upperCaseNames = UpperCase;
  return acew::write(Folder + "/release", Entries, O);
}

const TCutSet kCutSets[] = {
    {"ACE", [](const std::string& F) { return AceOneEntryPerVolume(F, false); }, MakeAce, "Done extracting!", true},
    {"ACE, upper-case names", [](const std::string& F) { return AceOneEntryPerVolume(F, true); }, MakeAce,
     "Done extracting!", true},
    {"RAR 4, a volume ending after each entry",
     [](const std::string& F) {
       rar4::Options O;
       O.endVolumeAfter = {0, 1, 2};
       return rar4::write(F + "/release",
                          {rar4::Entry::file("a.txt", "aaa"), rar4::Entry::file("b.txt", "bbb"),
                           rar4::Entry::file("c.txt", "ccc"), rar4::Entry::file("d.txt", "ddd")},
                          O);
     },
     MakeRar, "End of archive, All Done !", false},
    {"RAR 4, real set", [](const std::string& F) { return CopiedFixtureSet(F, "rar4_stored_set"); }, MakeRar,
     "End of archive, All Done !", false},
    {"RAR 5, real set", [](const std::string& F) { return CopiedFixtureSet(F, "rar5_set"); }, MakeRar,
     "End of archive, All Done !", false},
};

TEST(ReleaseVolumes, ASetMissingItsLastVolumesFailsNamingTheFirstMissing) {
  ASSERT_EQ(PrepareUnAce(kLibraries), "");
  for (const TCutSet& Set : kCutSets) {
    for (size_t Missing : {0, 1, 2}) {
      SCOPED_TRACE(std::string(Set.Name) + ", missing " + std::to_string(Missing));
      AceStopRequested = false;
      TScratchDir Work, Target;
      const std::vector<std::string> Volumes = Set.Write(Work.Path);
      ASSERT_GT(Volumes.size(), 3u);
      for (size_t I = 0; I < Missing; ++I) std::filesystem::remove(Volumes[Volumes.size() - 1 - I]);
      TRecordingView View;
      auto Run = Set.Make(View, Volumes.front(), static_cast<int32_t>(Volumes.size()));
      const TExtractionResult Result = Run->Run(Target.Path, std::nullopt);
      if (Missing == 0) {
        EXPECT_EQ(Result.Outcome, TExtractionOutcome::Done);
        EXPECT_EQ(View.Told, std::vector<std::string>{Set.DoneText});
        continue;
      }
      EXPECT_EQ(Result.Outcome, TExtractionOutcome::Failed);
      EXPECT_EQ(std::count(View.Told.begin(), View.Told.end(), Set.DoneText), 0) << View.Told.back();
      if (!Set.Named) continue;
      const std::string FirstMissing = Volumes[Volumes.size() - Missing];
      EXPECT_TRUE(std::any_of(View.Told.begin(), View.Told.end(), [&](const std::string& T) {
        return T == "The archive's volume " + FirstMissing + " is missing, one of the " +
                        std::to_string(Volumes.size()) +
                        " that installer.ini names ([Genaral] Disks): the installer may be damaged, download it "
                        "again.";
      })) << ::testing::PrintToString(View.Told);
    }
  }
}

// Without the release's count, or for a whole archive, there is nothing to
// hold a set against: what the library read is the release.
TEST(ReleaseVolumes, NoCountOrAWholeArchiveIsNeverShort) {
  ASSERT_EQ(PrepareUnAce(kLibraries), "");
  AceStopRequested = false;
  TScratchDir Work;
  const std::vector<std::string> Volumes = AceOneEntryPerVolume(Work.Path, false);
  std::filesystem::remove(Volumes.back());
  const std::string Whole = acew::write(Work / "whole", {acew::Entry::file("a.txt", "aaa")}, {}).front();
  const struct { const char* Fault; std::string First; int32_t Count; } Rows[] = {
      {"no count fails a short set", Volumes.front(), 0},
      {"a count below zero fails a short set", Volumes.front(), -1},
      {"a whole archive is held against the count", Whole, 6},
  };
  for (const auto& R : Rows) {
    TScratchDir Target;
    TRecordingView View;
    EXPECT_EQ(MakeAce(View, R.First, R.Count)->Run(Target.Path, std::nullopt).Outcome, TExtractionOutcome::Done) << R.Fault;
  }
}

// What a user reads of a release that cannot be installed, through each
// format's extraction as the window and the unattended run drive it: the
// sentence naming what is missing, the reason and the entry a check's
// summary names (the entry the failure's own line names, not the last one
// that was whole), and every archive name escaped.
struct TUserReads : TExtractionListener {
  std::vector<std::string> Shown;  // every sentence, line, failure entry and progress name
  std::vector<std::string> Told;
  void ShowLine(const std::string& L) override { Shown.push_back(L); }
  void RunBytes(const std::string& Entry, uint64_t, uint64_t) override { Shown.push_back(Entry); }
  void Tell(const std::string& Text, TNoticeKind) override {
    Told.push_back(Text);
    Shown.push_back(Text);
  }
  void TellFailure(const std::string& Text, TNoticeKind Kind, const std::string& Volume,
                   const std::string& Entry) override {
    Shown.push_back(Volume);
    Shown.push_back(Entry);
    Tell(Text, Kind);
  }
  bool Confirm(const std::string& Q) override {
    Shown.push_back(Q);
    return true;
  }
  bool AskPassword(const std::string& P, std::string&) override {
    Shown.push_back(P);
    return false;
  }
};

enum class TPass { Run, Test, List };

struct TDamagedRelease {
  const char* Fault;
  TPass Pass;
  // Writes the release into Folder and returns its extraction.
  std::function<std::unique_ptr<TExtraction>(TExtractionListener&, const std::string& Folder)> Make;
  // What must be read, given Folder: a sentence among those told (none:
  // no check), the result's reason or the listing's failure, and the
  // failed entry.
  std::function<std::vector<std::string>(const std::string& Folder)> Expect;
  // A run writes nothing into the target.
  bool WritesNothing = true;
};

std::string FirstVolumeSentence(const std::string& First, const std::string& What) {
  return "The archive's first volume " + First + " is missing: " + What +
         ". The installer may be damaged: download it again.";
}

// The writer's four-volume ACE set of one entry a volume, given at Given
// after Spoil.
std::unique_ptr<TExtraction> AceSetGivenAt(TExtractionListener& L, const std::string& Folder, size_t Given,
                                           const std::function<void(const std::vector<std::string>&)>& Spoil) {
  const auto Volumes = AceOneEntryPerVolume(Folder, false);
  Spoil(Volumes);
  return MakeAce(L, Volumes.at(Given), 4);
}

std::unique_ptr<TExtraction> RealAceSetAtC00(TExtractionListener& L, const std::string& Folder) {
  for (const char* Tail : {".c00", ".c01"})
    std::filesystem::copy_file(std::string(TEST_FIXTURES_DIR) + "/ace/unarc-rs-multi" + Tail,
                               Folder + "/unarc-rs-multi" + Tail);
  return MakeAce(L, Folder + "/unarc-rs-multi.c00", 3);
}

std::unique_ptr<TExtraction> RarSolidSetWithItsFirstVolumeCut(TExtractionListener& L, const std::string& Folder) {
  const auto Volumes = CopiedFixtureSet(Folder, "rar5_solid_set");
  std::filesystem::resize_file(Volumes.front(), std::filesystem::file_size(Volumes.front()) * 3 / 4);
  return MakeRar(L, Volumes.front(), 4);
}

const TDamagedRelease kDamagedReleases[] = {
    {"an ACE set given at .c00 without its .ace is done with nothing installed", TPass::Run,
     [](TExtractionListener& L, const std::string& F) {
       return AceSetGivenAt(L, F, 1, [](const auto& V) { std::filesystem::remove(V[0]); });
     },
     [](const std::string& F) {
       return std::vector<std::string>{
           FirstVolumeSentence(F + "/release.ace",
                               "release.c00, which installer.ini names ([Archive] FileName), is the set's volume 2"),
           "its first volume " + F + "/release.ace is missing", ""};
     }},
    {"a check of that set is whole", TPass::Test,
     [](TExtractionListener& L, const std::string& F) {
       return AceSetGivenAt(L, F, 1, [](const auto& V) { std::filesystem::remove(V[0]); });
     },
     [](const std::string& F) {
       return std::vector<std::string>{"", "its first volume " + F + "/release.ace is missing", ""};
     }},
    {"a listing of that set lists nothing and says nothing", TPass::List,
     [](TExtractionListener& L, const std::string& F) {
       return AceSetGivenAt(L, F, 1, [](const auto& V) { std::filesystem::remove(V[0]); });
     },
     [](const std::string& F) {
       return std::vector<std::string>{"", "its first volume " + F + "/release.ace is missing", ""};
     }},
    {"a later volume under the first one's name is done", TPass::Run,
     [](TExtractionListener& L, const std::string& F) {
       return AceSetGivenAt(L, F, 0, [](const auto& V) { std::filesystem::rename(V[2], V[0]); });
     },
     [](const std::string& F) {
       return std::vector<std::string>{
           FirstVolumeSentence(F + "/release.ace", "the file of that name is the set's volume 3"),
           "its first volume " + F + "/release.ace is missing", ""};
     }},
    {"the real DOS set given at .c00 without its .ace is done", TPass::Run, RealAceSetAtC00,
     [](const std::string& F) {
       return std::vector<std::string>{
           FirstVolumeSentence(F + "/unarc-rs-multi.ace",
                               "unarc-rs-multi.c00, which installer.ini names ([Archive] FileName), is the set's "
                               "volume 2"),
           "its first volume " + F + "/unarc-rs-multi.ace is missing", ""};
     }},
    {"a RAR check names the last good entry instead of the damaged one", TPass::Test,
     RarSolidSetWithItsFirstVolumeCut,
     [](const std::string&) {
       return std::vector<std::string>{"CRC error, data damaged", "CRC error, data damaged", "elf-Linux-ARMv7-ls"};
     }},
    {"an ACE check names neither entry nor reason", TPass::Test,
     [](TExtractionListener& L, const std::string& F) {
       acew::Entry Bad = acew::Entry::file("docs\\bad.txt", acew::text(5000, 7));
       Bad.corruptCrc = true;
       return MakeAce(L, acew::write(F + "/crc", {acew::Entry::file("good.txt", "fine"), Bad}, {}).front(), 0);
     },
     [](const std::string&) {
       return std::vector<std::string>{"CRC-check error", "CRC-check error", "docs\\bad.txt"};
     }},
    {"an ACE entry name with line ends reaches the box raw", TPass::Run,
     [](TExtractionListener& L, const std::string& F) {
       return MakeAce(
           L, acew::write(F + "/evil", {acew::Entry::file("..\\evil\r\n.txt", "out"), acew::Entry::file("in\t.txt", "in")}, {}).front(),
           0);
     },
     [](const std::string&) {
       return std::vector<std::string>{"error opening ..\\evil\\x0D\\x0A.txt for writing",
                                       "error opening ..\\evil\\x0D\\x0A.txt for writing", "..\\evil\\x0D\\x0A.txt"};
     },
     false},
    {"RAR 5 names with control bytes and invalid UTF-8 reach the terminal raw", TPass::Test,
     [](TExtractionListener& L, const std::string& F) {
       std::filesystem::copy_file(std::string(TEST_FIXTURES_DIR) + "/rar/rar5_control_names.rar",
                                  F + "/dirdata.rar");
       return MakeRar(L, F + "/dirdata.rar", 1);
     },
     [](const std::string&) { return std::vector<std::string>{"", "CRC error, data damaged", "\\x80\\x03"}; }},
};

TEST(DamagedRelease, TheUserReadsWhatIsWrongAndWhere) {
  ASSERT_EQ(PrepareUnAce(kLibraries), "");
  for (const TDamagedRelease& R : kDamagedReleases) {
    SCOPED_TRACE(R.Fault);
    AceStopRequested = false;
    TScratchDir Work, Target;
    TUserReads View;
    auto Run = R.Make(View, Work.Path);
    const std::vector<std::string> Expect = R.Expect(Work.Path);
    std::string Reason, Entry;
    if (R.Pass == TPass::List) {
      size_t Listed = 0;
      EXPECT_FALSE(Run->List([&](const TArchiveEntry&) { ++Listed; }));
      EXPECT_EQ(Listed, 0u);
      EXPECT_TRUE(View.Told.empty()) << View.Told.front();
      Reason = Run->ListFailure();
    } else {
      const TExtractionResult Result = R.Pass == TPass::Run ? Run->Run(Target.Path, std::nullopt) : Run->Test(std::nullopt);
      EXPECT_EQ(Result.Outcome, TExtractionOutcome::Failed) << Result.Text;
      Reason = Result.Reason;
      Entry = Result.Entry;
      for (const char* Done : {"Done extracting!", "Done testing!"})
        EXPECT_EQ(std::count(View.Told.begin(), View.Told.end(), Done), 0);
    }
    if (!Expect[0].empty()) {
      EXPECT_NE(std::find(View.Told.begin(), View.Told.end(), Expect[0]), View.Told.end())
          << ::testing::PrintToString(View.Told);
    }
    EXPECT_EQ(Reason, Expect[1]);
    EXPECT_EQ(Entry.substr(0, Expect[2].size()), Expect[2]) << Entry;
    EXPECT_EQ(Entry.empty(), Expect[2].empty()) << Entry;
    // Nothing of the archive's reaches the user unescaped.
    for (const std::string& T : View.Shown)
      for (const unsigned char C : T) EXPECT_FALSE(C < 0x20 && C != '\r') << ::testing::PrintToString(T);
    if (R.Pass == TPass::Run && R.WritesNothing) {
      EXPECT_TRUE(std::filesystem::is_empty(Target.Path));
    }
  }
}

// Which question an encrypted ACE entry brings: a masked box asking for the
// password ("ask") or a yes/no naming the password to be used ("confirm").
// A password the user typed is kept while it works; once an entry fails
// with it, the next entry and the next run ask again, so a typing mistake
// can be mended. A configured password is never replaced.
struct TPasswordView : TExtractionListener {
  std::vector<std::string> Prompts;
  // Answers are used from the front, one for each question; a list that has run out behaves like a
  // cancelled box.
  std::vector<std::optional<std::string>> Typed;  // none: the box cancelled

  void Tell(const std::string&, TNoticeKind) override {}
  bool Confirm(const std::string&) override {
    Prompts.push_back("confirm");
    return true;
  }
  // On a cancel, Password is left as it came in, and the cancelled answer is still used up so the
  // next question gets the one after it.
  bool AskPassword(const std::string&, std::string& Password) override {
    Prompts.push_back("ask");
    if (Typed.empty() || !Typed.front()) {
      if (!Typed.empty()) Typed.erase(Typed.begin());
      return false;
    }
    Password = *Typed.front();
    Typed.erase(Typed.begin());
    return true;
  }
};

TEST(AcePassword, AMistypedPasswordIsAskedForAgain) {
  const std::string Right = "open sesame";
  const std::vector<std::string> Names = {"a.txt", "b.txt", "c.txt"};
  TScratchDir Work;
  std::vector<acew::Entry> Entries;
  for (size_t I = 0; I < Names.size(); ++I) {
    Entries.push_back(acew::Entry::file(Names[I], acew::text(20000, static_cast<unsigned>(I + 1))));
    Entries.back().password = Right;
  }
  const std::string Archive = acew::write(Work / "secret", Entries, {}).front();
  ASSERT_EQ(PrepareUnAce(kLibraries), "");

  const std::optional<std::string> Cancelled;
  const struct {
    const char* Fault;
    std::string Configured;
    std::vector<std::optional<std::string>> Typed;
    std::vector<std::string> FirstRun, SecondRun;
    std::vector<std::string> FirstRunWrote;
  } Rows[] = {
      {"a right typed password is asked for once", "", {Right},
       {"ask", "confirm", "confirm"}, {"confirm", "confirm", "confirm"}, Names},
      {"a mistyped password is kept for every later entry", "", {"wrong", Right},
       {"ask", "ask", "confirm"}, {"confirm", "confirm", "confirm"}, {"b.txt", "c.txt"}},
      {"a mistyped password is kept for the next run", "", {"wrong", "wrong", "wrong", Right},
       {"ask", "ask", "ask"}, {"ask", "confirm", "confirm"}, {}},
      {"a cancelled box asks no more", "", {Cancelled, Right},
       {"ask", "ask", "confirm"}, {"confirm", "confirm", "confirm"}, {"b.txt", "c.txt"}},
      {"the configured password is asked about", Right, {},
       {"confirm", "confirm", "confirm"}, {"confirm", "confirm", "confirm"}, Names},
      {"a wrong configured password gives way to a question", "wrong", {},
       {"confirm", "confirm", "confirm"}, {"confirm", "confirm", "confirm"}, {}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    AceStopRequested = false;
    TPasswordView View;
    View.Typed = R.Typed;
    TAceExtraction Run(View, R.Configured);
    Run.ArchivePath = Archive;
    TScratchDir First, Second;
    Run.Run(First.Path, std::nullopt);
    EXPECT_EQ(View.Prompts, R.FirstRun);
    std::vector<std::string> Wrote;
    for (const auto& Name : Names)
      if (std::filesystem::exists(First / Name)) Wrote.push_back(Name);
    EXPECT_EQ(Wrote, R.FirstRunWrote);
    View.Prompts.clear();
    Run.Run(Second.Path, std::nullopt);
    EXPECT_EQ(View.Prompts, R.SecondRun);
  }
}

// The password travels in the installer's data: a line end left by the
// text file it was set from is dropped, and a value no password could be is
// refused as damage instead of being read into memory whole.
TEST(ArchivePassword, ALineIsTakenAndAnAbsurdLengthRefused) {
  TMemoryStream Line("secret\r\n");
  EXPECT_EQ(ReadArchivePassword(Line), "secret");
  // The limit itself is accepted and one byte more is refused, which pins the comparison to the
  // exact boundary.
  TMemoryStream Longest(std::string(kMaxArchivePasswordBytes, 'x'));
  EXPECT_EQ(ReadArchivePassword(Longest).size(), static_cast<size_t>(kMaxArchivePasswordBytes));
  TMemoryStream TooLong(std::string(kMaxArchivePasswordBytes + 1, 'x'));
  EXPECT_THROW(ReadArchivePassword(TooLong), EReadError);
}

TEST(ReplaceCheck, TheQuestionCountsTheFilesAndNamesTheFirstFew) {
  EXPECT_EQ(ReplaceQuestion("/home/u", {"/home/u/README.txt"}),
            "1 file in \"/home/u\" would be replaced by the release's file of the same name: README.txt.\n\n"
            "Replace them? No writes nothing; Cancel then closes this window, and Install lets you choose another "
            "folder.");
  std::vector<std::string> Seven;
  for (char C = 'a'; C < 'h'; ++C) Seven.push_back(std::string("/t/d/") + C);
  const std::string Text = ReplaceQuestion("/t/", Seven);
  EXPECT_EQ(Text.substr(0, Text.find('.') + 1),
            "7 files in \"/t/\" would be replaced by the release's file of the same name: d/a, d/b, d/c, d/d, d/e "
            "and 2 more.");
  const struct { const char* Fault; size_t Files; const char* Text; } Cases[] = {
      {"five named and \"0 more\" said", 5,
       "5 files in \"/t/\" would be replaced by the release's file of the same name: d/a, d/b, d/c, d/d, d/e."},
      {"the sixth left uncounted", 6,
       "6 files in \"/t/\" would be replaced by the release's file of the same name: d/a, d/b, d/c, d/d, d/e "
       "and 1 more."},
  };
  for (const auto& C : Cases) {
    const std::vector<std::string> Paths(Seven.begin(), Seven.begin() + static_cast<std::ptrdiff_t>(C.Files));
    const std::string Question = ReplaceQuestion("/t/", Paths);
    EXPECT_EQ(Question.substr(0, Question.find(".\n") + 1), C.Text) << C.Fault;
  }
}

TEST(SpaceCheck, SizesReadAsPeopleReadThem) {
  // 1048575 bytes are 1023.999 KiB, which one decimal would round to 1024.0, so the size has to
  // step up to 1.0 MiB. 1288490189 is just over 1.2 times 2 to the power of 30.
  const struct { const char* Fault; uint64_t Bytes; const char* Text; } Cases[] = {
      {"bytes shown in a unit", 1023, "1023 bytes"},
      {"one byte in the plural", 1, "1 byte"},
      {"the unit step is not 1024", 1024, "1.0 KiB"},
      {"rounding shows 1024.0 of a unit", 1024 * 1024 - 1, "1.0 MiB"},
      {"no decimal shown", 1288490189, "1.2 GiB"},
      {"the largest size overflows the units", UINT64_MAX, "16.0 EiB"},
  };
  for (const auto& C : Cases) EXPECT_EQ(HumanSize(C.Bytes), C.Text) << C.Fault;
}

TEST(SpaceCheck, TheSentenceSaysHowMuchIsNeededAndHowMuchIsFree) {
  // Exactly enough space is enough: a shortage begins only when more is needed than is free.
  EXPECT_EQ(SpaceShortage(100, 100), "");
  EXPECT_EQ(SpaceShortage(1288490189, 300 << 20),
            "The release needs 1.2 GiB but the destination folder's file system has only 300.0 MiB free.");
}

// Figures no real disk here gives: free blocks and block sizes far apart,
// so that blocks taken for bytes (or the wrong size, or the blocks only root
// may use) show.
TEST(SpaceCheck, FreeBlocksAreCountedInBytesOfTheFragmentSize) {
  // The expected bytes are Available times Fragment, or times Block when Fragment is 0: 1000 *
  // 4096 = 4096000 and 1000 * 512 = 512000. A product too large for 64 bits stays at UINT64_MAX
  // instead of wrapping.
  const struct {
    const char* Fault;
    fsblkcnt_t Free, Available;
    unsigned long Fragment, Block;
    uint64_t Bytes;
  } Cases[] = {
      {"blocks taken for bytes", 2000, 1000, 4096, 4096, 4096000},
      {"the block size taken for the fragment size", 2000, 1000, 1024, 65536, 1024000},
      {"no fragment size: the block size counts", 2000, 1000, 0, 512, 512000},
      {"the blocks kept for root counted as free", 3000000, 5, 4096, 4096, 20480},
      {"a count past 64 bits wraps around", UINT64_MAX / 2, UINT64_MAX / 2, 4096, 4096, UINT64_MAX},
      {"no sizes at all", 1000, 1000, 0, 0, 0},
  };
  for (const auto& C : Cases) {
    // The braces zero every field, so those not set below have a defined value.
    struct statvfs Info {};
    Info.f_bfree = C.Free;
    Info.f_bavail = C.Available;
    Info.f_frsize = C.Fragment;
    Info.f_bsize = C.Block;
    EXPECT_EQ(AvailableBytes(Info), C.Bytes) << C.Fault;
  }
}

TEST(SpaceCheck, AFolderNotMadeYetIsMeasuredByItsParent) {
  TScratchDir Dir;
  const auto Here = FreeSpaceOf(Dir.Path);
  ASSERT_TRUE(Here);
  // Three levels are missing, so the search has to climb until it meets a folder that exists. The
  // figure is not compared with Here, since other processes can change the free space between the
  // two calls.
  EXPECT_TRUE(FreeSpaceOf(Dir / "not/made/yet"));
}

}  // namespace
