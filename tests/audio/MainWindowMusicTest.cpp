// The main window's music: the library bound while the window is created,
// the music started once the window is on the screen, stopped when it
// closes or is destroyed, and the boxes for a missing, wrong or silent
// audio library. A start that ends the program ends the application object
// for good: those cases skip when an earlier one in the same process did
// (ctest runs each on its own).

#include "BassTestSupport.h"
#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "app/uMain.h"
#include "platform/Application.h"

#include <QMessageBox>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSupportFiles[] = {"bass.dll",   "MainBack.JPG", "UnRAR.dll",
                                     "Freaky1.xm", "UNACEV2.DLL",  "installer.ini"};

std::vector<std::pair<std::string, std::string>> ShippedFiles() {
  std::vector<std::pair<std::string, std::string>> Files;
  for (const char* Name : kSupportFiles) Files.push_back(BuiltSupportFile(Name));
  return Files;
}

// The shipped files with bass.dll replaced by the stand-in of Variant.
std::vector<std::pair<std::string, std::string>> FilesWithFakeLibrary(const std::string& Variant) {
  auto Files = ShippedFiles();
  Files[0].second = ReadAll(std::string(FAKE_BASS_DIR) + "/" + Variant + "/bass.dll");
  return Files;
}

struct Box {
  std::string Text, Caption;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  bool operator==(const Box&) const = default;
};

void PrintTo(const Box& B, std::ostream* Out) { *Out << '"' << B.Text << "\" captioned \"" << B.Caption << "\", icon " << B.Icon; }

// A tenth of a second of output: how closely the module's start is found.
constexpr uint64_t kTenthOfASecond = kBytesPerSecond / 10;
// Bounds for the waits on the output, which a busy machine slows down: by
// the clock, and for the silence before the module starts, in output.
constexpr int kPatientSeconds = 120;
constexpr uint64_t kLongestSilence = 120ull * kBytesPerSecond;

struct MainWindowMusic : ::testing::Test {
  TScratchDir Runtime;
  TScratchDir Scratch;
  std::string Support;
  void SetUp() override {
    if (Application().Terminated()) GTEST_SKIP() << "an earlier case ended the application object";
    ::chmod(Runtime.Path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Support = Runtime / "Installer/";
    Application().SetTitle("Maltrev's Installer");
  }
  void TearDown() override {
    ::unsetenv("FAKE_BASS_CALLS");
    ::unsetenv("FAKE_BASS_HOLD");
  }

  // Every box shown while the test runs is answered and recorded here.
  std::vector<Box> Boxes;
  QTimer Poll;

  // Creates the main window from Files.
  std::unique_ptr<TfrmMain> Create(const std::vector<std::pair<std::string, std::string>>& Files) {
    TDesignData D = StoredFilesDesign(Files);
    QObject::connect(&Poll, &QTimer::timeout, [this] {
      if (auto* B = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Boxes.push_back({B->text().toStdString(), B->windowTitle().toStdString(), B->icon()});
        B->accept();
      }
    });
    Poll.start(5);
    return std::make_unique<TfrmMain>(nullptr, &D);
  }

  // Shows the window and runs its events until Condition holds.
  static bool ShowUntil(TfrmMain& Form, const std::function<bool()>& Condition) {
    Form.Show();
    return WaitUntil([&] {
      QApplication::processEvents();
      return Condition();
    });
  }

  // The start showed the one box Expected and ended: the message loop
  // ends at once with 0, and destroying the window removes its files.
  void ExpectStartEndedWith(const Box& Expected, std::unique_ptr<TfrmMain>& Form) {
    EXPECT_EQ(Boxes, std::vector<Box>{Expected});
    EXPECT_TRUE(Application().Terminated());
    EXPECT_EQ(Application().Run(), 0);
    const std::string Folder = Form->FileStorage->ExtractFolderName();
    Form.reset();
    EXPECT_FALSE(BassLibraryLoaded());
    EXPECT_FALSE(std::filesystem::exists(Folder));
  }
};

TEST_F(MainWindowMusic, TheModuleLoopsWhileTheWindowIsOpenAndStopsWhenItCloses) {
  const std::string Out = Scratch / "out.raw";
  UseDiskOutput(Out);
  auto Form = Create(ShippedFiles());
  EXPECT_TRUE(BassLibraryLoaded());
  ASSERT_TRUE(ShowUntil(*Form, [&] { return Form->MusicHandle != 0; }));
  EXPECT_TRUE(Boxes.empty());

  // The output runs silent from BASS_Init until the module plays: how long
  // depends on how busy the machine is (the disk output does not wait for
  // the clock), so the module's start is looked for in the output. Past its
  // 41 seconds it plays on from its start.
  std::optional<uint64_t> Start;
  uint64_t Scanned = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (; !Start && Scanned + kTenthOfASecond <= FileSize(Out); Scanned += kTenthOfASecond)
          if (Loudest(Out, Scanned, Scanned + kTenthOfASecond) > 1000) Start = Scanned;
        return Start || Scanned > kLongestSilence;
      },
      kPatientSeconds))
      << "the output did not reach the module's start";
  ASSERT_TRUE(Start) << "the first " << kLongestSilence / kBytesPerSecond << " seconds of output are silent";
  ASSERT_TRUE(WaitUntil([&] { return FileSize(Out) > *Start + 56ull * kBytesPerSecond; }, kPatientSeconds))
      << "the output did not reach 56 seconds past the module's start";
  EXPECT_GT(Loudest(Out, *Start + 52ull * kBytesPerSecond, *Start + 56ull * kBytesPerSecond), 1000);

  Form->Close();
  EXPECT_FALSE(BassLibraryLoaded());
  // SDL's audio thread has ended with the output: nothing is written any more.
  const uint64_t Closed = FileSize(Out);
  QApplication::processEvents();
  EXPECT_EQ(FileSize(Out), Closed);
  const std::string Folder = Form->FileStorage->ExtractFolderName();
  Form.reset();
  EXPECT_FALSE(std::filesystem::exists(Folder));
}

TEST_F(MainWindowMusic, WithoutASoundDeviceTheInstallerSaysSoOnceAndWorksOn) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", (Scratch / "no-such-folder/out.raw").c_str(), 1);
  auto Form = Create(ShippedFiles());
  // The output is opened once the window is up: the box comes over it.
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Form->size(), QSize(320, 240));  // the skin is loaded
  ASSERT_TRUE(ShowUntil(*Form, [&] { return !Boxes.empty(); }));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Can't initialize digital sound system\n(error code: " +
                               std::to_string(BASS_ERROR_DRIVER) + ")");
  EXPECT_EQ(Boxes[0].Caption, "Error");
  EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
  EXPECT_FALSE(Application().Terminated());
  Form->Close();
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_FALSE(BassLibraryLoaded());
}

TEST_F(MainWindowMusic, StartAndCloseMakeTheirCallsInOrder) {
  const std::string Calls = Scratch / "calls";
  ::setenv("FAKE_BASS_CALLS", Calls.c_str(), 1);
  auto Form = Create(FilesWithFakeLibrary("counting"));
  // Created, not yet shown: the library is bound and checked, no more.
  EXPECT_EQ(ReadAll(Calls), "BASS_GetVersion\n");
  ASSERT_TRUE(ShowUntil(*Form, [&] { return Form->MusicHandle == 7; }));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(ReadAll(Calls), "BASS_GetVersion\nBASS_Init\nBASS_Start\nBASS_MusicLoad\nBASS_MusicPlay\n");
  WriteAll(Calls, "");
  Form->Close();
  EXPECT_EQ(ReadAll(Calls), "BASS_ChannelStop 7\nBASS_Stop\nBASS_Free\nBASS_Free\n");
  EXPECT_EQ(Form->Ini, nullptr);
  Form.reset();
  EXPECT_EQ(ReadAll(Calls), "BASS_ChannelStop 7\nBASS_Stop\nBASS_Free\nBASS_Free\n");
}

// Closed while the module is still loading on its thread: the close waits
// for it and stops the module it started, instead of stopping nothing (or
// racing the start) and leaving the music to play on.
TEST_F(MainWindowMusic, ClosedWhileTheMusicStartsItStopsWhatWasStarted) {
  const std::string Calls = Scratch / "calls";
  const std::string Hold = Scratch / "hold";
  ::setenv("FAKE_BASS_CALLS", Calls.c_str(), 1);
  ::setenv("FAKE_BASS_HOLD", Hold.c_str(), 1);
  WriteAll(Hold, "");
  auto Form = Create(FilesWithFakeLibrary("counting"));
  ASSERT_TRUE(ShowUntil(*Form, [&] { return ReadAll(Calls).find("BASS_MusicLoad") != std::string::npos; }));
  std::filesystem::remove(Hold);
  Form->Close();
  EXPECT_EQ(ReadAll(Calls),
            "BASS_GetVersion\nBASS_Init\nBASS_Start\nBASS_MusicLoad\nBASS_MusicPlay\n"
            "BASS_ChannelStop 7\nBASS_Stop\nBASS_Free\nBASS_Free\n");
  EXPECT_FALSE(BassLibraryLoaded());
  // The start's own report comes too late to matter.
  QApplication::processEvents();
  EXPECT_TRUE(Boxes.empty());
}

// A module the library cannot load (damaged, or no libopenmpt on the
// system): the installer plays on without music, as designed, but says why
// on stderr instead of nowhere.
TEST_F(MainWindowMusic, AModuleThatCannotBeLoadedIsReportedOnStderrAndTheInstallerGoesOn) {
  auto Files = ShippedFiles();
  for (auto& [Name, Bytes] : Files)
    if (Name == "Freaky1.xm") Bytes = "not a module at all";
  const std::string Err = Scratch / "stderr";
  fflush(stderr);
  const int Saved = ::dup(STDERR_FILENO);
  const int File = ::open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(File, 0);
  ::dup2(File, STDERR_FILENO);
  ::close(File);
  auto Form = Create(Files);
  const bool Said = ShowUntil(*Form, [&] { return ReadAll(Err).find("could not be loaded") != std::string::npos; });
  ::dup2(Saved, STDERR_FILENO);
  ::close(Saved);
  ASSERT_TRUE(Said) << ReadAll(Err);
  EXPECT_NE(ReadAll(Err).find("The music \"Freaky1.xm\" could not be loaded"), std::string::npos) << ReadAll(Err);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(Application().Terminated());
  Form->Close();
  EXPECT_FALSE(BassLibraryLoaded());
}

// A program ended during start-up (a signal) destroys its main window
// without showing or closing it: no music was started, and the library
// goes all the same.
TEST_F(MainWindowMusic, DestroyingTheWindowUnshownReleasesTheLibrary) {
  const std::string Calls = Scratch / "calls";
  ::setenv("FAKE_BASS_CALLS", Calls.c_str(), 1);
  auto Form = Create(FilesWithFakeLibrary("counting"));
  WriteAll(Calls, "");
  Form.reset();
  EXPECT_EQ(ReadAll(Calls), "BASS_ChannelStop 0\nBASS_Stop\nBASS_Free\nBASS_Free\n");
  EXPECT_FALSE(BassLibraryLoaded());
}

TEST_F(MainWindowMusic, ALibraryOfAnotherVersionEndsTheStartWithItsCodeUnsigned) {
  auto Form = Create(FilesWithFakeLibrary("wrong_version"));
  // The rest of the start was skipped: no skin.
  EXPECT_EQ(Form->size(), QSize(353, 251));
  ExpectStartEndedWith({"BASS version 1.1 was not loaded\n(error code: 4294967295)", "Error", QMessageBox::Critical},
                       Form);
}

// Each ends the application object, so each is a case of its own.
class NoAudioLibrary : public MainWindowMusic, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoAudioLibrary, EndsTheStartInThePlainBox) {
  auto Files = ShippedFiles();
  const std::string Fault = GetParam();
  if (Fault == "missing") Files.erase(Files.begin());
  if (Fault == "not a library") Files[0].second = "MZ but nothing more";
  if (Fault == "lacking an entry point") Files = FilesWithFakeLibrary("incomplete");
  ::testing::internal::CaptureStderr();
  auto Form = Create(Files);
  const std::string Err = ::testing::internal::GetCapturedStderr();
  // Why goes to stderr, naming the file by the support folder's real path.
  EXPECT_NE(Err.find("bass dll not loaded (" + Form->FileStorage->ExtractFolderName() + "bass.dll"), std::string::npos)
      << Err;
  ExpectStartEndedWith({"bass dll not loaded", "Maltrev's Installer", QMessageBox::NoIcon}, Form);
}
INSTANTIATE_TEST_SUITE_P(Faults, NoAudioLibrary, ::testing::Values("missing", "not a library", "lacking an entry point"),
                         [](const auto& Info) {
                           std::string Name = Info.param;
                           for (char& C : Name)
                             if (C == ' ') C = '_';
                           return Name;
                         });

}  // namespace
