#include "app/uInstall.h"

#include "app/uMain.h"
#include "controls/MyButton.h"
#include "install/RarExtraction.h"
#include "install/ReleaseExtraction.h"
#include "install/ReplaceCheck.h"
#include "install/UnAceV2.h"
#include "platform/Application.h"
#include "platform/DesignData.h"
#include "platform/SysFolders.h"
#include "platform/FileUtils.h"
#include "platform/Gauges.h"
#include "platform/Graphics.h"
#include "platform/LibraryLoader.h"
#include "platform/MessageBoxes.h"
#include "platform/PaintPacer.h"
#include "platform/StdCtrls.h"
#include "storage/acFileStorage.h"

#include <cstdio>

#include <algorithm>

TfrmInstall* frmInstall = nullptr;

namespace {

// What the total gauge counts to when installer.ini gives a number of
// volumes below zero: every archive has at least one.
constexpr int32_t kFallbackVolumeCount = 1;

// What the line says before a run, before the folder's path.
constexpr char kTargetLinePrefix[] = "Target folder: ";

TLabel* MakeLabel(TfrmInstall* Owner, const char* Name, const char* Caption, int Left, int Top) {
  auto* L = new TLabel(Owner);
  L->SetName(Name);
  L->SetFont(ClassicFont(13, true));
  L->SetPosition(Left, Top);
  L->SetCaption(Caption);
  return L;
}

// The boxes say what the installer was written to say; why a library would
// not load goes to stderr, where it can be read or reported.
void ReportLoadReason(const std::string& Text, const std::string& Reason) {
  if (!Reason.empty()) std::fprintf(stderr, "%s\n", WithLoadReason(Text, Reason).c_str());
}

}  // namespace

// A run as the window shows it: the line, the two gauges and the boxes.
class TfrmInstall::TView : public TExtractionListener {
public:
  explicit TView(TfrmInstall& Form) : F(Form) {}

  void ShowLine(const std::string& Line) override { F.lblCurrentFile->SetCaption(Line); }
  void SetEntryScale(int32_t Max) override { F.curProgress->SetMaxValue(Max); }
  void SetEntryPosition(int32_t Position) override { F.curProgress->SetProgress(Position); }
  void SetRunScale(int32_t Max) override { F.totProgress->SetMaxValue(Max); }
  void SetRunPosition(int32_t Position) override { F.totProgress->SetProgress(Position); }
  void AdvanceRun() override { F.totProgress->AddProgress(1); }
  void Idle() override { Application().ProcessMessages(); }
  void Tell(const std::string& Text, TNoticeKind Kind) override {
    switch (Kind) {
      case TNoticeKind::Plain: ShowMessage(Text); break;
      case TNoticeKind::Error: MessageDlg(Text, TMsgDlgType::mtError, mbOK); break;
      case TNoticeKind::Information:
        if (F.FInformationBox && F.FInformationBox->Ready())
          F.FInformationBox->Show(Text);
        else
          MessageDlg(Text, TMsgDlgType::mtInformation, mbOK);
        break;
      case TNoticeKind::Fault: ShowErrorBox(Text); break;
    }
  }
  void TellLoadFailure(const std::string& Text, TNoticeKind Kind, const std::string& Reason) override {
    ReportLoadReason(Text, Reason);
    Tell(Text, Kind);
  }
  bool Confirm(const std::string& Question) override {
    return MessageDlg(Question, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
  }
  bool AskPassword(const std::string& Prompt, std::string& Password) override {
    return InputPassword("Password", Prompt, Password);
  }

private:
  TfrmInstall& F;
};

TfrmInstall::TfrmInstall(TComponent* AOwner, TDesignData* Design) : TSkinForm(AOwner) {
  SetName("frmInstall");
  SetCaption("frmInstall");
  SetClientSize(381, 247);
  Position = poDesktopCenter;
  SetPopupParent(frmMain);
  OldCreateOrder = true;
  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
  OnClose = [this](TComponent* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

  Label2 = MakeLabel(this, "Label2", "Current Progress:", 101, 7);
  curProgress = new TGauge(this);
  curProgress->SetName("curProgress");
  curProgress->SetBounds(8, 39, 297, 23);
  curProgress->SetAccessibleName("Current Progress");
  Label1 = MakeLabel(this, "Label1", "Total Progress:", 109, 77);
  totProgress = new TGauge(this);
  totProgress->SetName("totProgress");
  totProgress->SetBounds(8, 104, 297, 23);
  totProgress->SetAccessibleName("Total Progress");
  lblCurrentFile = MakeLabel(this, "lblCurrentFile", "", 8, 205);
  lblCurrentFile->SetFontColor(clGreen);

  auto Click = [this](void (TfrmInstall::*Handler)(TComponent*)) {
    return [this, Handler](TComponent* Sender) { (this->*Handler)(Sender); };
  };
  btnStart = CreateSkinButton("btnStart", "Start!", 8, 142, Click(&TfrmInstall::btnStartClick));
  btnCancel = CreateSkinButton("btnCancel", "Cancel", 208, 145, Click(&TfrmInstall::btnCancelClick));
  // Escape is Cancel, during a run too: it stops the run as Cancel does.
  SetCancelButton(btnCancel);

  dRar = new TdRar(this);
  dRar->SetName("dRar");
  // Both runs let messages through while an entry is written, so that the
  // window answers within a large one: the ACE run at every report of its
  // library, the RAR run between data blocks (at most every few
  // milliseconds). Each time the gauges have moved; without the pacer the
  // window would repaint at each, and on X every repaint waits on the
  // server.
  new TPaintPacer(*this);
  FView = std::make_unique<TView>(*this);

  FinishCreate(Design);
}

void TfrmInstall::DefineProperties(TFiler& Filer) {
  TSkinForm::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      "ArchivePassword",
      [this](TStream& Stream) { ArchivePassword = ReadArchivePassword(Stream); },
      [this](TStream& Stream) {
        Stream.WriteBuffer(ArchivePassword.data(), static_cast<int64_t>(ArchivePassword.size()));
      },
      !ArchivePassword.empty());
}

TfrmInstall::~TfrmInstall() { Application().Invoke([this] { FormDestroy(this); }); }

void TfrmInstall::FormCreate(TComponent*) {
  SetButtonFonts();
  ArchiveType = frmMain->Ini->ReadString(InstallerIni::kArchiveType, "");
  if (const std::string Failure = PrepareUnAce(frmMain->SupportDir); !Failure.empty()) {
    ReportLoadReason(Failure, frmMain->SupportFolder.ShownIn(UnAceLibraryError()));
    MessageDlg(Failure, TMsgDlgType::mtError, mbOK);
  }
  LoadSkin();
  dRar->Archivefilename = frmMain->SupportDir + frmMain->Ini->ReadString(InstallerIni::kArchiveFileName, "");
  dRar->Path2UnrarDll = frmMain->SupportDir;
  // Made now, so that the RAR component's events are the run's from the
  // start; Start! makes it anew only if the release changed meanwhile.
  Extraction();
}

void TfrmInstall::ShowTarget() {
  // The line's room: from where it starts to the same margin on the right.
  const int Room = ClientRect().Width() - 2 * lblCurrentFile->Left();
  const std::string Prefix = kTargetLinePrefix;
  const std::string Path =
      lblCurrentFile->ElideMiddle(TargetFolder, std::max(0, Room - lblCurrentFile->TextWidth(Prefix)));
  lblCurrentFile->SetCaption(Prefix + Path);
}

void TfrmInstall::DoShow() {
  // Before Start!, the line names where the files will go (each showing
  // may bring another folder); the run then names its entries there.
  if (!FRunning && !TargetFolder.empty()) ShowTarget();
  TSkinForm::DoShow();
  // Once the window is up and waits for the user: the box is no part of
  // showing the window.
  if (InstallerIni::ArchiveFormat(ArchiveType) == InstallerIni::TArchiveFormat::Ace)
    PostDelayed(0, [this] {
      if (!FInformationBox || !FInformationBox->Ready())
        FInformationBox = std::make_unique<TPreparedMessageDlg>(TMsgDlgType::mtInformation, mbOK);
    });
}

void TfrmInstall::LoadSkin() {
  if (CopySkin(*frmMain->imgBack, frmMain->btnInstall->Bitmap())) {
    const TIniFile& Ini = *frmMain->Ini;
    PlaceButton(btnCancel, Ini, InstallerIni::kInstallCancelPlace);
    PlaceButton(btnStart, Ini, InstallerIni::kStartPlace);
  }
  ApplyShape();
}

void TfrmInstall::btnStartClick(TComponent*) {
  // Start! stays pressable during a run (the run lets messages through);
  // a second press must not start a run inside the running one.
  if (FRunning) return;
  FRunning = true;
  // However the run ends, a close asked for meanwhile happens now.
  struct TRunEnd {
    TfrmInstall* Form;
    ~TRunEnd() {
      Form->FRunning = false;
      if (Form->FCloseWhenStopped) {
        Form->FCloseWhenStopped = false;
        Form->Close();
      }
    }
  } End{this};

  // The archive may have been placed after start, under any letter case.
  dRar->Archivefilename = ResolveFileNameCase(dRar->Archivefilename);
  TExtraction& Run = Extraction();
  // Every press lists the archive afresh: the folder may have changed since
  // the last run (the user's own files put there), and nothing a run writes
  // may be decided on an older look at it.
  const TReleaseSurvey Survey = SurveyRelease(Run, TargetFolder);
  if (!Survey.Conflicts.empty()) {
    MessageDlg(ConflictSentence(TargetFolder, Survey.Conflicts,
                                "choose another folder: Cancel closes this window, and Install lets you choose it."),
               TMsgDlgType::mtError, mbOK);
    return;
  }
  // An archive that cannot be listed to its end is left to the run, which
  // says why; the entries listed before it failed are written before the
  // run fails, so the files they would replace are asked about all the same.
  if (Survey.Listed && !TargetHasRoom(Survey.UnpackedSize)) return;
  if (!ReplaceAgreed(Survey.Replaced)) return;
  Run.Run(TargetFolder, Survey.Listed ? std::optional<uint64_t>(Survey.UnpackedSize) : std::nullopt);
}

TExtraction& TfrmInstall::Extraction() {
  TReleaseArchive Archive;
  Archive.Type = ArchiveType;
  Archive.Path = dRar->Archivefilename;
  Archive.Volumes = frmMain->Ini->ReadInteger(InstallerIni::kDisks, 0);
  Archive.Password = ArchivePassword;
  Archive.SupportDir = dRar->Path2UnrarDll;
  Archive.SupportFolder = frmMain->SupportFolder;
  // Kept while the release stays the same: an ACE run keeps a password the
  // user typed for later runs. A Cancel asked for between runs holds for
  // the next run in a new extraction too (the RAR component's Stop, the ACE
  // library's flag).
  if (!FRun || Archive.Type != FRunArchive.Type || Archive.Path != FRunArchive.Path ||
      Archive.Volumes != FRunArchive.Volumes || Archive.Password != FRunArchive.Password ||
      Archive.SupportDir != FRunArchive.SupportDir) {
    FRun = MakeReleaseExtraction(Archive, *FView, *dRar, [this] { return ConfiguredVolumeCount(); });
    FRunArchive = std::move(Archive);
  }
  return *FRun;
}

bool TfrmInstall::TargetHasRoom(uint64_t Needed) {
  const std::optional<uint64_t> Free = FreeSpace(TargetFolder);
  if (!Free) return true;
  const std::string Shortage = SpaceShortage(Needed, *Free);
  if (Shortage.empty()) return true;
  return MessageDlg(Shortage + " Install anyway?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

bool TfrmInstall::ReplaceAgreed(const std::vector<std::string>& Replaced) {
  if (Replaced.empty()) return true;
  // Enter, the key that gets a user past a box, and a key pressed or
  // repeated as the box comes up, answer No: only a deliberate Yes replaces.
  return MessageDlg(ReplaceQuestion(TargetFolder, Replaced), TMsgDlgType::mtConfirmation, mbYes | mbNo, mbNo) ==
         mrYes;
}

int32_t TfrmInstall::ConfiguredVolumeCount() const {
  const int32_t Disks = frmMain->Ini->ReadInteger(InstallerIni::kDisks, 0);
  return Disks < totProgress->MinValue() ? kFallbackVolumeCount : Disks;
}

void TfrmInstall::btnCancelClick(TComponent*) {
  RequestStop();
  Close();
}

void TfrmInstall::RequestStop() {
  // Cancel reaches a run through two flags, the RAR component's and the
  // ACE library's, and sets both whatever the release's format.
  dRar->Stop = true;
  AceStopRequested = true;
}

void TfrmInstall::FormClose(TComponent*, TCloseAction& Action) {
  // The run is still inside Start!'s handler: hiding the window now would
  // let the main window take input under it. It is stopped as Cancel stops
  // it, and the window closes when the run has returned.
  if (!FRunning) return;
  RequestStop();
  FCloseWhenStopped = true;
  Action = caNone;
}

void TfrmInstall::FormDestroy(TComponent*) { UnloadUnAceLibrary(); }

// The handler the RAR extraction stands for: what the window shows once an
// entry was extracted.
void TfrmInstall::dRarExtract(TComponent*, TRARHeaderData eFile, bool) {
  TRarExtraction::ReportExtracted(*FView, eFile);
}
