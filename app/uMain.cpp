#include "app/uMain.h"

#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "install/uChooseDir.h"
#include "install/uInstall.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/JpegImage.h"
#include "platform/SysFolders.h"
#include "storage/acFileStorage.h"

TfrmMain* frmMain = nullptr;

namespace {
// The scrolling line as the design stores it: every character one code up.
const char kScrollerLine[] =
    "Xfmdpnf!up!Nbmusfw(t!Jotubmmfs!///!qsftt!Jotubmm!up!tfu!vq!uif!sfmfbtf-!OGP!up!sfbe!"
    "bcpvu!ju-!Fyju!up!mfbwf/";
}  // namespace

TfrmMain::TfrmMain(TComponent* AOwner, TDesignData* Design) : TSkinForm(AOwner) {
  SetName("frmMain");
  SetCaption("frmMain");
  resize(353, 251);
  imgBack->setGeometry(0, 0, 353, 251);
  Position = poDesktopCenter;
  OldCreateOrder = true;
  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
  OnClose = [this](TComponent* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

  ScrollingText = new TMyScroller(this);
  ScrollingText->SetName("ScrollingText");
  ScrollingText->SetBounds(8, 200, 298, 30);
  ScrollingText->Active = true;
  ScrollingText->Interval = 5;
  ScrollingText->Transparent = true;
  ScrollingText->Strings() = {kScrollerLine};
  QFont ScrollerFont("Times New Roman");
  ScrollerFont.setPixelSize(19);
  ScrollerFont.setBold(true);
  ScrollerFont.setItalic(true);
  ScrollingText->setFont(ScrollerFont);

  auto MakeButton = [this](const char* Name, const char* Caption, int Top, void (TfrmMain::*Click)(TComponent*)) {
    auto* B = new TMyButton(this);
    B->SetName(Name);
    B->SetBounds(212, Top, 106, 53);
    B->SetCaption(Caption);
    B->SetHighlightColor(QColor(128, 128, 0));
    B->OnClick = [this, Click](TComponent* Sender) { (this->*Click)(Sender); };
    return B;
  };
  btnInstall = MakeButton("btnInstall", "Install", 25, &TfrmMain::btnInstallClick);
  btnNFO = MakeButton("btnNFO", "NFO", 84, &TfrmMain::btnNFOClick);
  btnExit = MakeButton("btnExit", "Exit", 144, &TfrmMain::btnExitClick);

  FileStorage = new TacFileStorage(this);
  FileStorage->SetName("FileStorage");
  TAutoExtract& Auto = FileStorage->AutoExtract();
  Auto.Enabled = true;
  Auto.ExtractTo().CreatePath = true;
  Auto.ExtractTo().ToplevelDir = tdTempDir;
  Auto.ExtractTo().SetSubdirectory("Installer/");
  Auto.Overwrite = owAlways;
  Auto.RemoveOnTerminate = true;

  FinishCreate(Design);
}

void TfrmMain::FormCreate(TComponent*) {
  const std::string TempPath = GetTempPath();
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C)) {
      QFont F = Button->font();
      F.setFamily("Times New Roman");
      F.setPointSize(18);
      Button->setFont(F);
    }
  SupportDir = TempPath + FileStorage->AutoExtract().ExtractTo().Subdirectory();
  Ini = std::make_unique<TIniFile>(SupportDir + "installer.ini");
  if (!ScrollingText->Strings().empty())
    ScrollingText->Strings()[0] = UnscrambleText(ScrollingText->Strings()[0]);
  ScrollingText->SetStrings(ScrollingText->Strings());
  NFOPath = SupportDir + Ini->ReadString("Genaral", "NFOFile", "");
  LoadSkin();
}

void TfrmMain::FormClose(TComponent*, TCloseAction&) { Ini.reset(); }

void TfrmMain::btnInstallClick(TComponent*) {
  if (frmChooseDir->ShowModal() == mrOk) frmInstall->ShowModal();
}

void TfrmMain::btnNFOClick(TComponent*) {}

void TfrmMain::btnExitClick(TComponent*) { Close(); }

std::string TfrmMain::UnscrambleText(const std::string& Text) const {
  std::string Result;
  Result.reserve(Text.size());
  for (const char C : Text) Result.push_back(static_cast<char>(static_cast<unsigned char>(C) - 1));
  return Result;
}

QImage TfrmMain::LoadJpegBitmap(const std::string& FileName) const { return ::LoadJpegBitmap(FileName); }

void TfrmMain::LoadSkin() {
  const QImage Picture =
      LoadJpegBitmap(ResolveFileNameCase(SupportDir + Ini->ReadString("SkinMain", "Back", "")));
  imgBack->SetPicture(Picture);
  btnInstall->SetTop(Ini->ReadInteger("SkinMain", "InstallTop", 0));
  btnInstall->SetLeft(Ini->ReadInteger("SkinMain", "InstallLeft", 0));
  btnNFO->SetBitmap(btnInstall->Bitmap());
  btnNFO->SetTop(Ini->ReadInteger("SkinMain", "NFOTop", 0));
  btnNFO->SetLeft(Ini->ReadInteger("SkinMain", "NFOLeft", 0));
  btnExit->SetBitmap(btnInstall->Bitmap());
  btnExit->SetTop(Ini->ReadInteger("SkinMain", "ExitTop", 0));
  btnExit->SetLeft(Ini->ReadInteger("SkinMain", "ExitLeft", 0));
  ApplyShape();
}
