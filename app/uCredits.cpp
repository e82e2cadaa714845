#include "app/uCredits.h"

#include "app/uMain.h"
#include "app/uToolWindow.h"
#include "controls/Plasma.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"


TfrmCredits* frmCredits = nullptr;

namespace {
// The credit lines as the design stores them: every character one code up.
const char kCodeLine[] = "Dpef;!uif!jotubmmfs!ufbn";      // "Code: the installer team"
const char kGfxLine[] = "Hgy;!uif!qmbtnb!jutfmg";         // "Gfx: the plasma itself"
const char kMusicLine[] = "Nvtjd;!b!usbdlfs!mppq";        // "Music: a tracker loop"
}  // namespace

TfrmCredits::TfrmCredits(TComponent* AOwner) : TForm(AOwner) {
  DesignToolWindow(*this, "frmCredits", 396, 292, TToolWindowPlace::Above);
  SetStayOnTop(true);
  Position = poScreenCenter;
  OnActivate = [this](TComponent* Sender) { FormActivate(Sender); };

  Plasma1 = new TPlasma(this);
  Plasma1->SetName("Plasma1");
  Plasma1->SetBounds(0, 0, 396, 292);
  Plasma1->SetAlign(alClient);
  Plasma1->SetActive(false);
  Plasma1->Palette = false;

  Panel1 = new TPanel(this, this);
  Panel1->SetName("Panel1");
  Panel1->SetBounds(176, 8, 217, 121);
  Panel1->SetAccessibleName("Credits");

  auto AddLabel = [this](const char* Name, int Left, int Top, const char* Caption) {
    auto* Label = new TLabel(this);
    Label->SetParentControl(Panel1);
    Label->SetName(Name);
    Label->SetPosition(Left, Top);
    Label->SetCaption(Caption);
    Label->Show();
    return Label;
  };
  Label1 = AddLabel("Label1", 16, 8, "Credits:");
  Label1->SetFont(ClassicFont(13, true));
  Label1->FitToContents();
  lblCode = AddLabel("lblCode", 16, 35, kCodeLine);
  lblGfx = AddLabel("lblGfx", 16, 59, kGfxLine);
  lblMusic = AddLabel("lblMusic", 16, 82, kMusicLine);

  btnClose = new TButton(this, this);
  btnClose->SetName("btnClose");
  btnClose->SetBounds(6, 262, 79, 25);
  btnClose->SetCaption("Exit");
  btnClose->ModalResult = mrOk;
  SetTabOrder(Panel1, btnClose);
  UseCloseButtonForKeys(*this, *btnClose);

  FinishCreate(nullptr);
}

// UnscrambleText lowers each character by one, so it must not be fed its own output: "Dpef" gives
// "Code", but a second pass would give "Bncd".
void TfrmCredits::FormActivate(TComponent*) {
  Plasma1->SetActive(true);
  // From the stored form each time, so that every showing reads right.
  lblCode->SetCaption(frmMain->UnscrambleText(kCodeLine));
  lblGfx->SetCaption(frmMain->UnscrambleText(kGfxLine));
  lblMusic->SetCaption(frmMain->UnscrambleText(kMusicLine));
}
