#include "app/uMain.h"

#include "app/uCredits.h"
#include "app/SupportFiles.h"
#include "app/uNFOViewer.h"
#include "audio/Dynamic_Bass09.h"
#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "install/Extraction.h"
#include "payload/Payload.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/JpegImage.h"
#include "platform/LibraryLoader.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

#include <cstdio>

TfrmMain* frmMain = nullptr;

namespace {
// The scrolling line as the design stores it: every character one code up.
// The audio library: its file, the version it must report (1.1), the
// output it is asked for, and the flags of the module.
const char kBassLibrary[] = "bass.dll";
constexpr uint32_t kBassVersion = BASS_VERSION;
constexpr int32_t kDefaultDevice = -1;
constexpr uint32_t kOutputRate = 44100;
constexpr uint32_t kMusicFlags = BASS_MUSIC_LOOP | BASS_MUSIC_RAMP;
// How long the music waits for the window to reach the screen.
constexpr int kMusicWaitForWindowMs = 1000;
// A start ended for a missing or wrong audio library is no failure of the
// program's own.
constexpr int kAudioLibraryExitCode = 0;

const char kScrollerLine[] =
    "Xfmdpnf!up!Nbmusfw(t!Jotubmmfs!///!qsftt!Jotubmm!up!tfu!vq!uif!sfmfbtf-!OGP!up!sfbe!"
    "bcpvu!ju-!Fyju!up!mfbwf/";
}  // namespace

TfrmMain::TfrmMain(TComponent* AOwner, TDesignData* Design, TPayloadCheck* Check) : TSkinForm(AOwner) {
  SetName("frmMain");
  SetCaption("frmMain");
  SetClientSize(353, 251);
  imgBack->SetBounds(0, 0, 353, 251);
  Position = poDesktopCenter;
  OldCreateOrder = true;
  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
  OnClose = [this](TComponent* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

  ScrollingText = CreateScrollingText(kScrollerLine);
  auto Click = [this](void (TfrmMain::*Handler)(TComponent*)) {
    return [this, Handler](TComponent* Sender) { (this->*Handler)(Sender); };
  };
  btnInstall = CreateSkinButton("btnInstall", "Install", 212, 25, Click(&TfrmMain::btnInstallClick));
  btnNFO = CreateSkinButton("btnNFO", "NFO", 212, 84, Click(&TfrmMain::btnNFOClick));
  btnExit = CreateSkinButton("btnExit", "Exit", 212, 144, Click(&TfrmMain::btnExitClick));

  FileStorage = new TacFileStorage(this);
  FileStorage->SetName("FileStorage");
  SetUpSupportFiles(*FileStorage);
  if (Check) FileStorage->SetPayloadCheck(*Check);
  FileStorage->OnExtracted = [this](TComponent* Sender, const std::string& FileName, int32_t FileSize,
                                    bool Successfully) { FileStorageExtracted(Sender, FileName, FileSize, Successfully); };

  FinishCreate(Design);
}

void TfrmMain::FileStorageExtracted(TComponent*, const std::string& FileName, int32_t, bool Successfully) {
  RequireSupportFile(*FileStorage, FileName, Successfully);
}

void TfrmMain::FormCreate(TComponent*) {
  SetButtonFonts();
  SupportDir = FileStorage->ExtractFolder();
  SupportFolder = {SupportDir, FileStorage->ExtractFolderName()};
  Ini = std::make_unique<TIniFile>(SupportDir + "installer.ini");
  std::vector<std::string> Lines = ScrollingText->Strings();
  if (!Lines.empty()) Lines[0] = UnscrambleText(Lines[0]);
  ScrollingText->SetStrings(Lines);
  NFOPath = SupportDir + Ini->ReadString(InstallerIni::kNFOFile, "");
  if (!BindAudioLibrary()) return;
  LoadSkin();
}

void TfrmMain::FormClose(TComponent*, TCloseAction&) {
  Ini.reset();
  StopMusic();
}

TfrmMain::~TfrmMain() { StopMusic(); }

bool TfrmMain::BindAudioLibrary() {
  // The failures that end the start come here, before the window is shown,
  // so it never flashes up only to vanish.
  if (!LoadBassLibrary(SupportDir, kBassLibrary)) {
    const std::string Reason = BassLibraryError();
    if (!Reason.empty())
      std::fprintf(stderr, "%s\n",
                   WithLoadReason("bass dll not loaded",
                                  SupportFolder.ShownIn(Reason))
                       .c_str());
    ShowMessage("bass dll not loaded");
    Application().Shutdown(kAudioLibraryExitCode);
    return false;
  }
  if (Dynamic_Bass09::BASS_GetVersion() != kBassVersion) {
    ShowBassError("BASS version 1.1 was not loaded");
    Application().Shutdown(kAudioLibraryExitCode);
    return false;
  }
  return true;
}

void TfrmMain::DoShow() {
  TSkinForm::DoShow();
  if (FMusicAsked) return;
  FMusicAsked = true;
  // Opening the output and loading the module cost about as much as the
  // rest of the start: they wait until the window is on the screen, so
  // that it is drawn first, and run on a thread of their own. A window that
  // is never exposed (mapped on another desktop) gets its music all the
  // same, a moment later.
  // Queued after the exposure, so the window is painted before the music
  // starts.
  if (!PostWhenExposed([this] { StartMusic(); })) {
    StartMusic();
    return;
  }
  PostDelayed(kMusicWaitForWindowMs, [this] { StartMusic(); });
}

void TfrmMain::StartMusic() {
  if (FMusicStarted || !BassLibraryLoaded()) return;
  FMusicStarted = true;
  // Until the result is taken back (or the music stopped) nothing else
  // calls the library.
  const std::string ModulePath = SupportDir + Ini->ReadString(InstallerIni::kMODFile, "");
  FMusicStart = std::async(std::launch::async, [this, ModulePath]() noexcept {
    namespace B = Dynamic_Bass09;
    TMusicStart Result;
    // The library takes the window only as its owner; the installer goes
    // on without sound when there is no output.
    Result.OutputOpened = B::BASS_Init(kDefaultDevice, kOutputRate, 0, this);
    if (!Result.OutputOpened) Result.OutputError = static_cast<uint32_t>(B::BASS_ErrorGetCode());
    B::BASS_Start();
    Result.Handle = B::BASS_MusicLoad(0, ModulePath.c_str(), 0, 0, kMusicFlags);
    if (Result.Handle == 0) Result.LoadError = static_cast<uint32_t>(B::BASS_ErrorGetCode());
    Result.ModulePath = ModulePath;
    B::BASS_MusicPlay(Result.Handle);
    Post([this] { Application().Invoke([this] { MusicStarted(); }); });
    return Result;
  });
}

void TfrmMain::MusicStarted() {
  // Stopped already: the window closed while the music was starting.
  if (!FMusicStart.valid()) return;
  const TMusicStart Result = FMusicStart.get();
  MusicHandle = Result.Handle;
  if (!Result.OutputOpened) {
    ShowBassError("Can't initialize digital sound system", Result.OutputError);
  } else if (Result.Handle == 0) {
    // The installer plays on without music, as it was designed to; the
    // reason (a missing or damaged module, no libopenmpt) still goes to
    // stderr rather than nowhere.
    std::fprintf(stderr, "The music \"%s\" could not be loaded (audio library error code %u); the installer goes on without it.\n",
                 ExtractFileName(Result.ModulePath).c_str(), Result.LoadError);
  }
}

void TfrmMain::StopMusic() {
  namespace B = Dynamic_Bass09;
  if (FMusicStart.valid()) MusicHandle = FMusicStart.get().Handle;
  if (!BassLibraryLoaded()) return;
  B::BASS_ChannelStop(MusicHandle);
  B::BASS_Stop();
  B::BASS_Free();
  UnloadBassLibrary();
}

void TfrmMain::ShowBassError(const std::string& Msg) {
  ShowBassError(Msg, static_cast<uint32_t>(Dynamic_Bass09::BASS_ErrorGetCode()));
}

void TfrmMain::ShowBassError(const std::string& Msg, uint32_t Code) {
  // The code is shown as the unsigned number it is (-1 as 4294967295).
  MessageDlg(Msg + "\n(error code: " + std::to_string(Code) + ")", TMsgDlgType::mtError, mbOK);
}

void TfrmMain::btnInstallClick(TComponent*) {
  if (frmChooseDir->ShowModal() == mrOk) frmInstall->ShowModal();
}

void TfrmMain::btnNFOClick(TComponent*) {
  if (frmNFOViewer) frmNFOViewer->Show();  // shown already: brought to the front
}

void TfrmMain::btnExitClick(TComponent*) {
  if (frmCredits) frmCredits->ShowModal();
  // A shutdown that closed the credits has closed this window already.
  if (!Application().Terminated()) Close();
}

std::string TfrmMain::UnscrambleText(const std::string& Text) const {
  std::string Result;
  Result.reserve(Text.size());
  for (const char C : Text) Result.push_back(static_cast<char>(static_cast<unsigned char>(C) - 1));
  return Result;
}

TBitmap TfrmMain::LoadJpegBitmap(const std::string& FileName) const {
  return ::LoadJpegBitmap(FileName, SupportFolder.Shown(FileName));
}

void TfrmMain::LoadSkin() {
  // The faces first: a window whose picture cannot be loaded stays a plain
  // rectangle with its design layout, and its buttons must still show.
  SetButtonFaces(btnInstall->Bitmap());
  try {
    imgBack->SetPicture(LoadJpegBitmap(SkinPicturePath()));
  } catch (const Exception& E) {
    throw Exception(E.Message() + " The installer goes on without its skin.");
  }
  PlaceButton(btnInstall, *Ini, InstallerIni::kInstallPlace);
  PlaceButton(btnNFO, *Ini, InstallerIni::kNFOPlace);
  PlaceButton(btnExit, *Ini, InstallerIni::kExitPlace);
  ApplyShape();
}

std::string TfrmMain::SkinPicturePath() const {
  // Without a name the path would be the support folder itself, which
  // reads as "Is a directory".
  const std::string Name = Ini->ReadString(InstallerIni::kSkinBack, "");
  if (Name.empty())
    throw Exception("installer.ini does not name the skin picture: the setting \"Back\" in section [SkinMain] "
                    "is missing or empty.");
  return ResolveFileNameCase(SupportDir + Name);
}
