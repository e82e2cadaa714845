// Writing stored files at load time, the overwrite policies, target paths,
// and removal when the storage goes away.

#include "TestUtils.h"
#include "common/crc32.h"
#include "payload/Payload.h"
#include "platform/FileUtils.h"
#include "platform/PrivateFolder.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

#include <algorithm>
#include <functional>
#include <map>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers folder questions with fixed values, so that target paths do not depend on the machine or
// the user. Storages get it by pointer, so it has to outlive them, and a test may change its
// fields before loading.
class TFixedFolders : public TFolderProvider {
public:
  // Ends in a slash while the other fixed folders do not; the expected paths have a single slash
  // in both cases, so the code that joins them must cope with either form.
  std::string Temp = "/tmp/t/";
  // When set: the temporary folders to choose from and their free bytes.
  std::vector<std::string> Candidates;
  std::map<std::string, int64_t> Free;
  // Without Candidates the one choice is Temp, so tests that set only Temp also work with a run
  // folder.
  std::vector<std::string> TempCandidates() const override {
    return Candidates.empty() ? std::vector<std::string>{Temp} : Candidates;
  }
  // A folder missing from Free has unknown space, which is not the same as none: nullopt leaves
  // the folder usable, while a small number rules it out.
  std::optional<int64_t> FreeSpace(const std::string& Folder) const override {
    auto It = Free.find(Folder);
    if (It == Free.end()) return std::nullopt;
    return It->second;
  }
  std::optional<std::string> Desktop = "/home/u/Desktop";
  std::string TempPath() const override { return Temp; }
  std::string WindowsDir() const override { return "/win"; }
  std::string SystemDir() const override { return "/win/sys"; }
  std::string ProgramFilesDir() const override { return "/progs"; }
  // Three kinds of answer matter here: a path, an empty text for a folder the user does not have,
  // and nullopt for one that cannot be worked out. The first two give a target path, the last
  // gives none.
  std::optional<std::string> ShellFolder(const std::string& V) const override {
    if (V == "Desktop") return Desktop;
    if (V == "Personal") return std::string("/home/u/Docs");
    if (V == "My Pictures") return std::string();  // the user has none
    if (V == "AppData") return std::string("/home/u/.local/share");
    return std::nullopt;
  }
};

// The names in Folder, sorted; none when it does not exist.
// The files in Folder, but for the mark naming the run a per-run folder
// holds from its creation to its removal.
std::vector<std::string> Entries(const std::string& Folder) {
  std::vector<std::string> Names;
  std::error_code Missing;
  for (const auto& E : std::filesystem::directory_iterator(Folder, Missing))
    if (E.path().filename() != kRunMark) Names.push_back(E.path().filename());
  std::sort(Names.begin(), Names.end());
  return Names;
}

std::unique_ptr<TStoredFile> Make(const std::string& Name, const std::string& Data) {
  auto F = std::make_unique<TStoredFile>();
  F->Name = Name;
  // The cast loses nothing here: the largest content in these tests is 4 MiB, far below the
  // int32_t limit.
  F->Size = static_cast<int32_t>(Data.size());
  F->Data.WriteBuffer(Data.data(), F->Size);
  return F;
}

// A storage that extracts into Dir + "Installer/" below a fixed temp folder.
struct TStorageFixture : ::testing::Test {
  // Members are destroyed in reverse order, so Storage goes first, while the folder provider and
  // the scratch folder that its removal may need still exist. Keep Storage declared last.
  TScratchDir Dir;
  TFixedFolders Folders;
  std::unique_ptr<TacFileStorage> Storage;

  void SetUp() override {
    ::chmod(Dir.Path.c_str(), 0700);
    Folders.Temp = Dir.Path;
    Storage = NewStorage(false);
  }
  // Gives a storage with extraction, overwriting and removal switched on, but not yet loaded.
  // Writing waits for Loaded(), so a test can add files and change settings in between.
  std::unique_ptr<TacFileStorage> NewStorage(bool RunFolder) {
    auto S = std::make_unique<TacFileStorage>(nullptr);
    S->SetFolderProvider(&Folders);
    TAutoExtract& A = S->AutoExtract();
    A.Enabled = true;
    A.ExtractTo().ToplevelDir = tdTempDir;
    A.ExtractTo().SetSubdirectory("Installer");
    A.ExtractTo().PrivateRunFolder = RunFolder;
    A.Overwrite = owAlways;
    A.RemoveOnTerminate = true;
    return S;
  }
  // Names a path in the shared Installer folder, and Target("") that folder itself with its slash.
  // With a run folder the files lie one level deeper and are reached through ExtractFolder()
  // instead.
  std::string Target(const std::string& Name) const { return Dir / ("Installer/" + Name); }
};

TEST(ExtractTo, SubdirectoryKeepsTheFolderForm) {
  const struct { const char* In; const char* Stored; } Cases[] = {
      {"Installer", "Installer/"}, {"Installer/", "Installer/"}, {"/", ""},
      {"", ""}, {"/abs", "/abs/"}, {"a/b", "a/b/"},
  };
  for (const auto& C : Cases) {
    TExtractTo To;
    // Setting "x" first makes sure that an empty result comes from the input below and is not just
    // the value a new object starts with.
    To.SetSubdirectory("x");
    To.SetSubdirectory(C.In);
    EXPECT_EQ(To.Subdirectory(), C.Stored) << C.In;
  }
}

TEST(AutoExtract, DefaultsAreOffExceptCreatePath) {
  TacFileStorage S(nullptr);
  EXPECT_FALSE(S.AutoExtract().Enabled);
  EXPECT_TRUE(S.AutoExtract().ExtractTo().CreatePath);
  EXPECT_EQ(S.AutoExtract().ExtractTo().ToplevelDir, tdCurrentDir);
  EXPECT_EQ(S.AutoExtract().Overwrite, owIfSizeDifferent);
  EXPECT_FALSE(S.AutoExtract().RemoveOnTerminate);
}

TEST(AutoExtract, TargetPathIsBaseFolderSubdirectoryAndName) {
  TFixedFolders Folders;
  // tdCurrentDir and tdNone put nothing in front, so their result is a relative path. Media,
  // cursors, help and samples are named folders below WindowsDir().
  const struct { TacToplevelDir Dir; std::optional<std::string> Path; } Cases[] = {
      {tdCurrentDir, "Sub/f.dll"},
      {tdNone, "Sub/f.dll"},
      {tdWindowsDir, "/win/Sub/f.dll"},
      {tdTempDir, "/tmp/t/Sub/f.dll"},
      {tdSystemDir, "/win/sys/Sub/f.dll"},
      {tdMediaDir, "/win/MEDIA/Sub/f.dll"},
      {tdCursorsDir, "/win/CURSORS/Sub/f.dll"},
      {tdHelpDir, "/win/HELP/Sub/f.dll"},
      {tdSamplesDir, "/win/SAMPLES/Sub/f.dll"},
      {tdDesktop, "/home/u/Desktop/Sub/f.dll"},
      {tdProgramFiles, "/progs/Sub/f.dll"},
      {tdMyDocuments, "/home/u/Docs/Sub/f.dll"},
      {tdMyPictures, "/Sub/f.dll"},  // an absent user folder reads as empty text
      {tdAppData, "/home/u/.local/share/Sub/f.dll"},
  };
  for (const auto& C : Cases) {
    TacFileStorage S(nullptr);
    S.SetFolderProvider(&Folders);
    S.AutoExtract().ExtractTo().ToplevelDir = C.Dir;
    S.AutoExtract().ExtractTo().SetSubdirectory("Sub");
    EXPECT_EQ(S.ResolveExtractPath("f.dll"), C.Path) << int(C.Dir);
  }
  Folders.Desktop.reset();  // cannot be worked out at all
  TacFileStorage S(nullptr);
  S.SetFolderProvider(&Folders);
  S.AutoExtract().ExtractTo().ToplevelDir = tdDesktop;
  EXPECT_EQ(S.ResolveExtractPath("f.dll"), std::nullopt);
}

TEST_F(TStorageFixture, LoadedWritesEveryRecordIntoAPrivateFolder) {
  Storage->Add(Make("a.dll", "AAAA"));
  Storage->Add(Make("empty.ini", ""));
  Storage->Loaded();
  EXPECT_EQ(ReadAll(Target("a.dll")), "AAAA");
  EXPECT_TRUE(std::filesystem::exists(Target("empty.ini")));
  EXPECT_EQ(std::filesystem::file_size(Target("empty.ini")), 0u);
  struct stat St;
  ASSERT_EQ(::stat(Target("").c_str(), &St), 0);
  // st_mode also carries the file type, which the mask drops; what remains must be the owner's
  // rights and nothing for group or others.
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  EXPECT_EQ(Storage->ExtractedFiles(), (std::vector<std::string>{Target("a.dll"), Target("empty.ini")}));
}

TEST_F(TStorageFixture, DestroyRemovesWhatItWroteAndKeepsTheFolder) {
  Storage->Add(Make("a.dll", "AAAA"));
  Storage->Loaded();
  // Removal is the destructor's work, so the storage has to be gone before the checks. The
  // Installer folder is shared and stays; a private run folder is removed along with its files.
  Storage.reset();
  EXPECT_FALSE(std::filesystem::exists(Target("a.dll")));
  EXPECT_TRUE(std::filesystem::is_directory(Target("")));
  EXPECT_TRUE(std::filesystem::is_empty(Target("")));
}

TEST_F(TStorageFixture, DisabledWritesNothingAndRemovesNothing) {
  Storage->AutoExtract().Enabled = false;
  Storage->Add(Make("a.dll", "AAAA"));
  Storage->Loaded();
  EXPECT_FALSE(std::filesystem::exists(Target("")));
  // Even a path it somehow recorded stays when extraction is off.
  std::filesystem::create_directories(Target(""));
  WriteAll(Target("a.dll"), "keep");
  // RemoveOnTerminate is still on from NewStorage and the path is now recorded, so the
  // switched-off Enabled is the one thing that keeps the file from being deleted.
  Storage->AddExtractedFile(Target("a.dll"));
  Storage.reset();
  EXPECT_EQ(ReadAll(Target("a.dll")), "keep");
}

TEST_F(TStorageFixture, WithoutRemoveOnTerminateNothingIsRecordedOrDeleted) {
  Storage->AutoExtract().RemoveOnTerminate = false;
  Storage->Add(Make("a.dll", "AAAA"));
  Storage->Loaded();
  EXPECT_TRUE(Storage->ExtractedFiles().empty());
  Storage.reset();
  EXPECT_EQ(ReadAll(Target("a.dll")), "AAAA");
}

TEST_F(TStorageFixture, OverwritePolicies) {
  // The stored content "NEW!" is four bytes. Under owIfSizeDifferent the four-byte "old!"
  // therefore stays although its text differs, while the three-byte "old" is replaced: sizes are
  // compared, not contents.
  const struct {
    const char* Fault;
    TacFileStorageOverwrite Policy;
    const char* Existing;  // nullptr: no file there
    const char* After;
    bool Recorded;
  } Cases[] = {
      {"always rewrites", owAlways, "old!", "NEW!", true},
      {"never keeps an existing file", owNever, "old", "old", false},
      {"never writes a missing file", owNever, nullptr, "NEW!", true},
      {"same size is left alone", owIfSizeDifferent, "old!", "old!", false},
      {"other size is rewritten", owIfSizeDifferent, "old", "NEW!", true},
      {"missing file is written", owIfSizeDifferent, nullptr, "NEW!", true},
  };
  for (const auto& C : Cases) {
    TScratchDir D;
    ::chmod(D.Path.c_str(), 0700);
    TFixedFolders F;
    F.Temp = D.Path;
    {
      // S lives in an inner block so that its destructor has already run when the last check looks
      // for f.bin; F and D are declared outside because S uses both until then.
      TacFileStorage S(nullptr);
      S.SetFolderProvider(&F);
      S.AutoExtract().Enabled = true;
      S.AutoExtract().RemoveOnTerminate = true;
      S.AutoExtract().ExtractTo().ToplevelDir = tdTempDir;
      S.AutoExtract().Overwrite = C.Policy;
      S.Add(Make("f.bin", "NEW!"));
      if (C.Existing) WriteAll(D / "f.bin", C.Existing);
      S.Loaded();
      EXPECT_EQ(ReadAll(D / "f.bin"), C.After) << C.Fault;
      EXPECT_EQ(S.ExtractedFiles().size(), C.Recorded ? 1u : 0u) << C.Fault;
    }
    // A file left alone is not ours to delete.
    EXPECT_EQ(std::filesystem::exists(D / "f.bin"), !C.Recorded) << C.Fault;
  }
}

TEST_F(TStorageFixture, UnreadableExistingFileIsRewrittenUnderNever) {
  // Root passes permission checks, so mode 0 would not make the file unreadable and the case could
  // not arise.
  if (::geteuid() == 0) GTEST_SKIP() << "root can open any file";
  std::filesystem::create_directories(Target(""));
  ::chmod(Target("").c_str(), 0700);
  WriteAll(Target("f.bin"), "old");
  ::chmod(Target("f.bin").c_str(), 0);
  // owNever spares an existing file only if it can be opened. This one cannot, so it counts as
  // missing and is written and recorded. Replacing it needs write access to the folder, not to the
  // old file.
  Storage->AutoExtract().Overwrite = owNever;
  Storage->Add(Make("f.bin", "NEW!"));
  Storage->Loaded();
  EXPECT_EQ(Storage->ExtractedFiles().size(), 1u);
}

TEST_F(TStorageFixture, ExtractEvents) {
  std::vector<std::string> Log;
  bool Allow = true;
  Storage->OnExtract = [&](TComponent* Sender, const std::string& Path, int32_t Size, bool& AllowExtracting) {
    EXPECT_EQ(Sender, Storage.get());
    EXPECT_TRUE(AllowExtracting);
    Log.push_back("extract " + std::filesystem::path(Path).filename().string() + " " + std::to_string(Size));
    AllowExtracting = Allow;
  };
  Storage->OnExtracted = [&](TComponent*, const std::string& Path, int32_t, bool Ok) {
    Log.push_back("extracted " + std::filesystem::path(Path).filename().string() + (Ok ? " ok" : " failed"));
  };
  Storage->Add(Make("a.dll", "AAAA"));
  Storage->Loaded();
  // The 4 is the content's size in bytes, told before the write; the result follows after it. Both
  // events come once for the file.
  EXPECT_EQ(Log, (std::vector<std::string>{"extract a.dll 4", "extracted a.dll ok"}));

  // Declined: nothing written, no second event, and still a success.
  Log.clear();
  Allow = false;
  // Extract is called directly from here on, with a full path, so each step can use its own target
  // without loading the storage again.
  TStoredFile& F = *Storage->Files()[0];
  EXPECT_TRUE(F.Extract(Storage.get(), Target("declined.dll"), true));
  EXPECT_EQ(Log, (std::vector<std::string>{"extract declined.dll 4"}));
  EXPECT_FALSE(std::filesystem::exists(Target("declined.dll")));

  // A write that fails reaches OnExtracted and is not recorded.
  Log.clear();
  Allow = true;
  // The last argument says whether missing folders may be created. With false the write fails for
  // lack of no/such/folder; with true, as in the next test, the folders are made.
  EXPECT_FALSE(F.Extract(Storage.get(), Dir / "no/such/folder/x.dll", false));
  EXPECT_EQ(Log, (std::vector<std::string>{"extract x.dll 4", "extracted x.dll failed"}));
  // The one entry is a.dll from Loaded(); neither the declined file nor the failed one was added.
  EXPECT_EQ(Storage->ExtractedFiles().size(), 1u);
}

// With a null owner there is no storage whose handlers could be asked and no list to add to, but
// the file is written all the same.
TEST_F(TStorageFixture, ExtractWithoutOwnerRaisesNothingAndRecordsNothing) {
  auto F = Make("a.dll", "AAAA");
  EXPECT_TRUE(F->Extract(nullptr, Dir / "deep/er/a.dll", true));
  EXPECT_EQ(ReadAll(Dir / "deep/er/a.dll"), "AAAA");
  EXPECT_TRUE(F->Extract(nullptr, Dir / "deep/er/a.dll", true));  // folders already there
}

// Replacing a file never changes it in place: a process that has the old
// library mapped keeps seeing the old bytes.
TEST_F(TStorageFixture, RewritingReplacesTheFileInsteadOfChangingIt) {
  std::filesystem::create_directories(Target(""));
  ::chmod(Target("").c_str(), 0700);
  WriteAll(Target("a.dll"), "OLD!");
  // The open descriptor plays the part of a process that has the library loaded: it stays tied to
  // the old file even when the name is given to a new one. Writing into the existing file would
  // make the read below return "NEW!".
  const int Held = ::open(Target("a.dll").c_str(), O_RDONLY);
  Storage->Add(Make("a.dll", "NEW!"));
  Storage->Loaded();
  char Buf[4];
  ASSERT_EQ(::pread(Held, Buf, 4, 0), 4);
  ::close(Held);
  EXPECT_EQ(std::string(Buf, 4), "OLD!");
  EXPECT_EQ(ReadAll(Target("a.dll")), "NEW!");
}

TEST_F(TStorageFixture, AFolderOthersControlIsRefusedAndNothingIsWritten) {
  Storage->Add(Make("a.dll", "AAAA"));
  // Returns the step instead of running it, because the folder must be made afresh after each
  // row's cleanup. Mode is captured by value as it is used after this call has ended. The separate
  // chmod sets exact bits, whatever the umask.
  auto WithMode = [&](unsigned Mode) {
    return [this, Mode] {
      std::filesystem::create_directories(Target(""));
      ::chmod(Target("").c_str(), Mode);
    };
  };
  const struct { const char* Fault; std::function<void()> Prepare; } Cases[] = {
      {"writable by others", WithMode(0777)},
      {"writable by the group", WithMode(0770)},
      {"writable by the group only", WithMode(0720)},
      {"a symbolic link", [&] {
         std::filesystem::create_directories(Dir / "elsewhere");
         // The link leads to an ordinary folder that would hold files well enough, so being a link
         // is the sole ground for refusal.
         std::filesystem::create_directory_symlink(Dir / "elsewhere", Dir / "Installer");
       }},
  };
  for (const auto& C : Cases) {
    // remove_all deletes a link itself and not what it points to, so elsewhere needs its own
    // removal. Without this cleanup the next row would meet the previous row's folder or link.
    std::filesystem::remove_all(Dir / "Installer");
    std::filesystem::remove_all(Dir / "elsewhere");
    C.Prepare();
    EXPECT_THROW(Storage->Loaded(), EFolderError) << C.Fault;
    EXPECT_FALSE(std::filesystem::exists(Target("a.dll"))) << C.Fault;
    EXPECT_TRUE(Storage->ExtractedFiles().empty()) << C.Fault;
    // A run folder of its own is no way round the check either.
    Storage->AutoExtract().ExtractTo().PrivateRunFolder = true;
    EXPECT_THROW(Storage->Loaded(), EFolderError) << C.Fault;
    Storage->AutoExtract().ExtractTo().PrivateRunFolder = false;
    // Entries follows a link, so for the last row this also shows that nothing reached the folder
    // behind it.
    EXPECT_EQ(Entries(Target("")), std::vector<std::string>{}) << C.Fault;
  }
}

// Stored names are joined to the folder: one that is not a plain file name
// refuses the whole data before anything is written.
TEST_F(TStorageFixture, NamesThatAreNotPlainFileNamesAreRefusedBeforeAnyWrite) {
  // The last name is built with an explicit length to keep the NUL inside it; from the bare
  // literal it would stop at "victim", which is a plain file name and would be accepted.
  const std::string Cases[] = {"../victim.txt", "/tmp/victim.txt", "sub/victim.txt", "..", ".", "",
                               std::string("victim\0.txt", 12)};
  for (const std::string& Bad : Cases) {
    for (const bool RunFolder : {false, true}) {
      auto S = NewStorage(RunFolder);
      // A good name stands first on purpose: if names were checked one at a time while writing,
      // first.dll would be on disk before the bad one was met.
      S->Add(Make("first.dll", "AAAA"));
      S->Add(Make(Bad, "pwned"));
      EXPECT_THROW(S->Loaded(), EPayloadError) << Bad;
      S.reset();
      EXPECT_FALSE(std::filesystem::exists(Dir / "victim.txt")) << Bad;
      // Destroying a storage leaves the shared folder in place, so its absence shows that the
      // refusal came before even the folder was made.
      EXPECT_FALSE(std::filesystem::exists(Target(""))) << Bad;
    }
  }
}

// Each storage with a run folder writes into a fresh folder of its own: two
// installers started together never see or delete each other's files, and
// nothing left in the shared folder from before is ever used.
TEST_F(TStorageFixture, EveryRunWritesIntoAFreshFolderOfItsOwn) {
  std::filesystem::create_directories(Target(""));
  ::chmod(Target("").c_str(), 0700);
  WriteAll(Target("a.dll"), "stale, planted earlier");
  // Returns the loaded storage so that both runs stay alive together, as two installers started at
  // once would.
  auto MakeRun = [&](const std::string& Content) {
    auto S = NewStorage(true);
    S->Add(Make("a.dll", Content));
    S->Loaded();
    return S;
  };
  auto First = MakeRun("first");
  auto Second = MakeRun("second");
  // Copied now because First is destroyed further down, and the check that its folder is gone
  // still needs the name.
  const std::string FirstFolder = First->ExtractFolderName();
  ASSERT_NE(FirstFolder, Second->ExtractFolderName());
  for (const auto* S : {First.get(), Second.get()}) {
    // ExtractFolderName() ends in a slash, and ExtractFilePath keeps all up to the last slash.
    // Cutting the final one makes the result the parent folder instead of the run folder itself.
    EXPECT_EQ(ExtractFilePath(S->ExtractFolderName().substr(0, S->ExtractFolderName().size() - 1)), Target(""));
    struct stat St;
    ASSERT_EQ(::stat(S->ExtractFolderName().c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
  }
  EXPECT_EQ(ReadAll(First->ExtractFolder() + "a.dll"), "first");
  EXPECT_EQ(ReadAll(Second->ExtractFolder() + "a.dll"), "second");

  First.reset();
  EXPECT_FALSE(std::filesystem::exists(FirstFolder));
  EXPECT_EQ(ReadAll(Second->ExtractFolder() + "a.dll"), "second");
  EXPECT_EQ(ReadAll(Target("a.dll")), "stale, planted earlier");  // not ours: left alone
}

// The folder is held open: swapping it for another after the check changes
// nothing for the files read and loaded through ExtractFolder().
TEST_F(TStorageFixture, ASwappedRunFolderIsNeverUsed) {
  Storage->AutoExtract().ExtractTo().PrivateRunFolder = true;
  Storage->Add(Make("a.dll", "ours"));
  Storage->Loaded();
  std::string Real = Storage->ExtractFolderName();
  Real.pop_back();
  // From here the path in ExtractFolderName() is free for someone else's folder, while the storage
  // still holds the one it made, now called moved.
  ASSERT_EQ(::rename(Real.c_str(), (Dir / "moved").c_str()), 0);
  ASSERT_EQ(::mkdir(Real.c_str(), 0700), 0);
  WriteAll(Real + "/a.dll", "theirs");
  // ExtractFolder() goes through the held folder, not through the name, so it reads "ours".
  // Opening files by ExtractFolderName() would give "theirs".
  EXPECT_EQ(ReadAll(Storage->ExtractFolder() + "a.dll"), "ours");
  WriteAll(Storage->ExtractFolder() + "new.txt", "x");
  EXPECT_TRUE(std::filesystem::exists(Dir / "moved/new.txt"));
}

// A full file system (here: a file size limit) fails the write; the reason
// reaches the handler, no partial file is left and nothing is recorded.
// The stored files are ranges of the installer's own file, whose CRC is
// completed only once they are written: the step that writes them ends
// with the verdict, and until the block is found whole the storage hands
// out no folder to use them from.
TEST_F(TStorageFixture, NothingIsHandedOutBeforeThePayloadIsFoundWhole) {
  const std::string Block = "design data and the stored files";
  WriteAll(Dir / "block", Block);
  const uint32_t Crc = checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Block.data()), Block.size());
  const auto File = TFileHandle::Open(Dir / "block");
  for (const bool Damaged : {true, false}) {
    SCOPED_TRACE(Damaged ? "damaged" : "whole");
    auto S = NewStorage(true);
    S->Add(Make("a.dll", "AAAA"));
    TPayloadCheck Check(TFileRange{File, 0, File->Size()}, Damaged ? Crc ^ 1 : Crc);
    S->SetPayloadCheck(Check);
    EXPECT_EQ(S->ExtractFolder(), "");
    if (Damaged) {
      EXPECT_THROW(S->Loaded(), EPayloadError);
      EXPECT_EQ(S->ExtractFolder(), "");
      const std::string Folder = S->ExtractFolderName();
      S.reset();
      EXPECT_FALSE(std::filesystem::exists(Folder)) << "what was written stays";
    } else {
      S->Loaded();
      EXPECT_TRUE(Check.Verified());
      ASSERT_NE(S->ExtractFolder(), "");
      EXPECT_EQ(ReadAll(S->ExtractFolder() + "a.dll"), "AAAA");
    }
  }
}

// A full file system (here: a file size limit) fails the write; the reason
// reaches the handler, no partial file is left and nothing is recorded.
TEST_F(TStorageFixture, AFailedWriteLeavesNothingAndSaysWhy) {
  Storage->AutoExtract().ExtractTo().PrivateRunFolder = true;
  Storage->Add(Make("small.ini", "ok"));
  Storage->Add(Make("big.dll", std::string(64 * 1024, 'x')));
  std::vector<std::string> Failed;
  // The reason is read inside the handler, while the failure it belongs to is the latest one.
  // Loaded() itself does not throw for a failed write, so this event is where the failure is
  // learnt.
  Storage->OnExtracted = [&](TComponent*, const std::string& Path, int32_t, bool Ok) {
    if (!Ok) Failed.push_back(ExtractFileName(Path) + ": " + Storage->LastExtractError());
  };
  {
    // The limit lies between the two contents: small.ini has 2 bytes and fits, big.dll has 65536
    // and does not. The block ends the limit right after loading.
    TFileSizeLimit Limit(4096);
    Storage->Loaded();
  }
  EXPECT_EQ(Failed, (std::vector<std::string>{"big.dll: " + std::string(std::strerror(EFBIG))}));
  EXPECT_EQ(Entries(Storage->ExtractFolderName()), (std::vector<std::string>{"small.ini"}));
  EXPECT_EQ(Storage->ExtractedFiles().size(), 1u);
  const std::string Folder = Storage->ExtractFolderName();
  // One failed file does not keep the run folder alive: small.ini is removed and the folder after
  // it.
  Storage.reset();
  EXPECT_FALSE(std::filesystem::exists(Folder));
}

}  // namespace

namespace {

// The run folder goes to the first temporary folder with room for every
// stored file; when none has room, the start ends with the sizes and
// nothing is written.
TEST_F(TStorageFixture, TheRunFolderGoesWhereTheFilesFit) {
  // The slash at the end matters: these strings are also the keys of Free, and a lookup with
  // another spelling would read as unknown space.
  const std::string Runtime = Dir / "runtime/", Tmp = Dir / "tmp/", Cache = Dir / "cache/";
  for (const std::string& F : {Runtime, Tmp, Cache}) ::mkdir(F.c_str(), 0700);
  constexpr int64_t MiB = 1 << 20;
  const struct {
    const char* Fault;
    std::map<std::string, int64_t> Free;
    const char* Chosen;  // nullptr: none fits
  } Cases[] = {
      {"the first has room", {{Runtime, 100 * MiB}, {Tmp, 100 * MiB}}, "runtime/"},
      {"a small runtime folder is passed over", {{Runtime, 2 * MiB}, {Tmp, 100 * MiB}}, "tmp/"},
      {"free space that cannot be found out does not rule a folder out", {{Runtime, 1 * MiB}}, "tmp/"},
      {"the cache folder is the last resort", {{Runtime, 1 * MiB}, {Tmp, 2 * MiB}, {Cache, 9 * MiB}}, "cache/"},
      {"none has room", {{Runtime, 1 * MiB}, {Tmp, 2 * MiB}, {Cache, 3 * MiB}}, nullptr},
  };
  for (const auto& C : Cases) {
    // The order is the order of preference. In the third row Tmp has no entry in Free, so its
    // space is unknown and it is taken before Cache is reached.
    Folders.Candidates = {Runtime, Tmp, Cache};
    Folders.Free = C.Free;
    auto S = NewStorage(true);
    // The content is 4 MiB while the message below speaks of 5.0 MiB, so the room asked for is
    // more than the bytes stored.
    S->Add(Make("release.rar", std::string(4 * MiB, 'r')));
    if (!C.Chosen) {
      // A try block is used because the message is checked too: it must name the size needed and
      // what a refused folder has. ADD_FAILURE is reached only if nothing was thrown.
      try {
        S->Loaded();
        ADD_FAILURE() << C.Fault;
      } catch (const EFolderError& E) {
        EXPECT_NE(E.Message().find("needs 5.0 MiB"), std::string::npos) << E.Message();
        EXPECT_NE(E.Message().find(Tmp + " has 2.0 MiB"), std::string::npos) << E.Message();
      }
      for (const std::string& F : {Runtime, Tmp, Cache}) EXPECT_TRUE(std::filesystem::is_empty(F)) << C.Fault;
      continue;
    }
    S->Loaded();
    const std::string Expected = Dir / (std::string(C.Chosen) + "Installer/");
    // rfind with position 0 can match only at the start, so this is a prefix test; the run
    // folder's own name follows the prefix and differs from run to run.
    EXPECT_EQ(S->ExtractFolderName().rfind(Expected, 0), 0u) << C.Fault << ": " << S->ExtractFolderName();
    EXPECT_EQ(std::filesystem::file_size(S->ExtractFolder() + "release.rar"), uint64_t(4 * MiB)) << C.Fault;
    S.reset();
    // The storage removes its run folder but leaves Installer, which would make the last row's
    // check for empty folders fail.
    std::filesystem::remove_all(Expected);
  }
}

// An Installer folder in a temporary folder that someone else made or can
// change (another user's /tmp/Installer) rules that folder out as a full
// one does: the next one is used, and only when none is usable does the
// start end, with the reason, and nothing written.
TEST_F(TStorageFixture, AnInstallerFolderThatCannotBeTrustedIsPassedOver) {
  const std::string Runtime = Dir / "runtime/", Tmp = Dir / "tmp/", Elsewhere = Dir / "elsewhere";
  const struct {
    const char* Fault;
    // Takes the path so that the same damage can be done first to one candidate and then to the
    // other.
    std::function<void(const std::string& Installer)> Spoil;
    const char* Reason;
  } Cases[] = {
      {"others can write to it", [](const std::string& F) { ::mkdir(F.c_str(), 0700); ::chmod(F.c_str(), 0777); },
       "can be written by other users"},
      {"it is a link", [&](const std::string& F) { ::symlink(Elsewhere.c_str(), F.c_str()); }, "symbolic link"},
      {"it is a file", [](const std::string& F) { ::close(::open(F.c_str(), O_CREAT | O_WRONLY, 0600)); },
       "is not a folder"},
  };
  ::mkdir(Elsewhere.c_str(), 0700);
  for (const auto& C : Cases) {
    // Both candidates start empty for each row, since the steps that spoil them need the name
    // Installer to be free. Elsewhere is kept, as it must stay empty throughout.
    for (const std::string& F : {Runtime, Tmp}) {
      std::filesystem::remove_all(F);
      ::mkdir(F.c_str(), 0700);
    }
    C.Spoil(Runtime + "Installer");
    // Free is left empty in this test, so space is unknown for both folders and the state of
    // Installer alone decides.
    Folders.Candidates = {Runtime, Tmp};
    auto S = NewStorage(true);
    S->Add(Make("release.rar", "rar"));
    S->Loaded();
    EXPECT_EQ(S->ExtractFolderName().rfind(Tmp + "Installer/", 0), 0u) << C.Fault << ": " << S->ExtractFolderName();
    S.reset();

    // The only candidate: the start ends with the reason.
    std::filesystem::remove_all(Tmp + "Installer");
    // The folder that the first half left here had to go, or the link could not be made. Runtime
    // is still spoiled from above, so now neither candidate is usable.
    C.Spoil(Tmp + "Installer");
    Folders.Candidates = {Runtime, Tmp};
    S = NewStorage(true);
    S->Add(Make("release.rar", "rar"));
    try {
      S->Loaded();
      ADD_FAILURE() << C.Fault << ": no candidate was usable, yet the files were written";
    } catch (const EFolderError& E) {
      EXPECT_NE(E.Message().find(C.Reason), std::string::npos) << C.Fault << ": " << E.Message();
    }
    // Elsewhere is the link's target; a file here would mean that the link had been followed.
    EXPECT_TRUE(Entries(Elsewhere).empty()) << C.Fault;
  }
}

}  // namespace
