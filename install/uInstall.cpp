#include "install/uInstall.h"

#include "app/uMain.h"
#include "controls/MyButton.h"
#include "install/UnAceV2.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/Gauges.h"
#include "platform/Graphics.h"
#include "platform/MessageBoxes.h"
#include "platform/StdCtrls.h"

#include <algorithm>
#include <climits>
#include <cstring>

TfrmInstall* frmInstall = nullptr;
bool AceStopRequested = false;

namespace {

// What the total gauge counts to when installer.ini gives a number of
// volumes below zero: every archive has at least one.
constexpr int32_t kFallbackVolumeCount = 1;

TLabel* MakeLabel(TfrmInstall* Owner, const char* Name, const char* Caption, int Left, int Top) {
  auto* L = new TLabel(Owner);
  L->SetName(Name);
  QFont F("MS Sans Serif");
  F.setPixelSize(13);
  F.setBold(true);
  L->setFont(F);
  L->move(Left, Top);
  L->SetCaption(Caption);
  return L;
}

}  // namespace

TfrmInstall::TfrmInstall(TComponent* AOwner) : TSkinForm(AOwner) {
  SetName("frmInstall");
  SetCaption("frmInstall");
  resize(381, 247);
  Position = poDesktopCenter;
  SetPopupParent(frmMain);
  OldCreateOrder = true;
  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
  OnClose = [this](TComponent* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

  Label2 = MakeLabel(this, "Label2", "Current Progress:", 101, 7);
  curProgress = new TGauge(this);
  curProgress->SetName("curProgress");
  curProgress->setGeometry(8, 39, 297, 23);
  Label1 = MakeLabel(this, "Label1", "Total Progress:", 109, 77);
  totProgress = new TGauge(this);
  totProgress->SetName("totProgress");
  totProgress->setGeometry(8, 104, 297, 23);
  lblCurrentFile = MakeLabel(this, "lblCurrentFile", "", 8, 205);
  QPalette Green = lblCurrentFile->palette();
  Green.setColor(QPalette::WindowText, QColor(0, 128, 0));
  lblCurrentFile->setPalette(Green);

  auto Click = [this](void (TfrmInstall::*Handler)(TComponent*)) {
    return [this, Handler](TComponent* Sender) { (this->*Handler)(Sender); };
  };
  btnStart = CreateSkinButton("btnStart", "Start!", 8, 142, Click(&TfrmInstall::btnStartClick));
  btnCancel = CreateSkinButton("btnCancel", "Cancel", 208, 145, Click(&TfrmInstall::btnCancelClick));

  dRar = new TdRar(this);
  dRar->SetName("dRar");
  dRar->OnError = [this](TComponent* S, int32_t E) { dRarError(S, E); };
  dRar->OnExtract = [this](TComponent* S, TRARHeaderData H, bool R) { dRarExtract(S, H, R); };
  dRar->OnProcessData = [this](TComponent* S, unsigned char* A, int32_t B, int32_t P) {
    return dRarProcessData(S, A, B, P);
  };
  dRar->OnVolumeChange = [this](TComponent* S, char* N, int32_t M) { return dRarVolumeChange(S, N, M); };

  FinishCreate(nullptr);
}

TfrmInstall::~TfrmInstall() { Application().Invoke([this] { FormDestroy(this); }); }

void TfrmInstall::FormCreate(TComponent*) {
  SetButtonFonts();
  ArchiveType = frmMain->Ini->ReadString("Archive", "Type", "");
  if (!LoadUnAceLibrary(frmMain->SupportDir)) {
    MessageDlg("Unable to load unace2.dll!", TMsgDlgType::mtError, mbOK);
  } else if (const int32_t Code = InitUnAce(); Code != 0) {
    MessageDlg("Unable to initialize unace2.dll. Error code: " + std::to_string(Code), TMsgDlgType::mtError, mbOK);
  }
  LoadSkin();
  dRar->Archivefilename = frmMain->SupportDir + frmMain->Ini->ReadString("Archive", "Filename", "");
  dRar->Path2UnrarDll = frmMain->SupportDir;
}

void TfrmInstall::LoadSkin() {
  if (CopySkin(frmMain->imgBack->Picture(), frmMain->btnInstall->Bitmap())) {
    const TIniFile& Ini = *frmMain->Ini;
    PlaceButton(btnCancel, Ini, "SkinInstall", "CancelTop", "CancelLeft");
    PlaceButton(btnStart, Ini, "SkinInstall", "StartTop", "StartLeft");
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
  if (ArchiveType != "RAR") {
    const int32_t Result = AceExtractArchive(dRar->Archivefilename, TargetFolder, "", 0);
    MessageDlg(Result == 0 ? "Done extracting!" : "Aborting extraction!", TMsgDlgType::mtInformation, mbOK);
    return;
  }
  dRar->TargetDirectory = TargetFolder;
  totProgress->SetMaxValue(ConfiguredVolumeCount());
  dRar->Extract();
}

int32_t TfrmInstall::ConfiguredVolumeCount() const {
  const int32_t Disks = frmMain->Ini->ReadInteger("Genaral", "Disks", 0);
  return Disks < totProgress->MinValue() ? kFallbackVolumeCount : Disks;
}

void TfrmInstall::btnCancelClick(TComponent*) {
  RequestStop();
  Close();
}

void TfrmInstall::RequestStop() {
  AceStopRequested = true;
  dRar->Stop = true;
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

void TfrmInstall::dRarError(TComponent*, int32_t Error) { ShowMessage(TdRar::ErrorText(Error)); }

void TfrmInstall::dRarExtract(TComponent*, TRARHeaderData eFile, bool) {
  const std::string Name(eFile.FileName, strnlen(eFile.FileName, sizeof eFile.FileName));
  if (eFile.UnpSize != 0) {
    const size_t Cut = Name.find_last_of("/\\");
    lblCurrentFile->SetCaption("Extracting File: " + (Cut == std::string::npos ? Name : Name.substr(Cut + 1)));
  } else {
    lblCurrentFile->SetCaption("Creating Directory...");
  }
  // The gauge counts in 32-bit steps; a larger entry shows as full early.
  curProgress->SetMaxValue(static_cast<int32_t>(std::min<uint32_t>(eFile.UnpSize, INT32_MAX)));
  Application().ProcessMessages();
}

int32_t TfrmInstall::dRarProcessData(TComponent*, unsigned char*, int32_t, int32_t RunPosition) {
  curProgress->SetProgress(RunPosition);
  return 1;
}

int32_t TfrmInstall::dRarVolumeChange(TComponent*, char*, int32_t) {
  totProgress->AddProgress(1);
  return 1;
}
