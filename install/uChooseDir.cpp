/*
 * Builds a small skinned window with a folder tree and three buttons. Select copies the tree's
 * path into frmInstall->TargetFolder and ends the dialog with mrOk, Cancel ends it with mrCancel,
 * and Create makes a folder and shows it in the tree. LoadSkin takes pictures and button places
 * from frmMain, so that form has to exist before this one is created, and frmInstall before Select
 * is pressed.
 */
#include "install/uChooseDir.h"

#include "app/uMain.h"
#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "install/uInstall.h"
#include "platform/FileUtils.h"
#include "platform/MessageBoxes.h"
#include "platform/ShellCtrls.h"

TfrmChooseDir* frmChooseDir = nullptr;

TfrmChooseDir::TfrmChooseDir(TComponent* AOwner) : TSkinForm(AOwner) {
  SetName("frmChooseDir");
  SetCaption("");
  resize(315, 238);
  Position = poDesktopCenter;
  OldCreateOrder = true;
  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };

  TreeView = new TShellTreeView(this);
  TreeView->SetName("TreeView");
  TreeView->setGeometry(6, 7, 186, 188);
  TreeView->SetShowRoot(false);
  TreeView->SetRoot("/");

  ScrollingText = new TMyScroller(this);
  ScrollingText->SetName("ScrollingText");
  ScrollingText->SetBounds(8, 200, 298, 30);
  ScrollingText->Active = true;
  ScrollingText->Interval = 5;
  ScrollingText->Transparent = true;
  ScrollingText->SetStrings({"Please select a target directory, or create a new one."});
  QFont ScrollerFont("Times New Roman");
  ScrollerFont.setPixelSize(19);
  ScrollerFont.setBold(true);
  ScrollerFont.setItalic(true);
  ScrollingText->setFont(ScrollerFont);

  auto MakeButton = [this](const char* Name, const char* Caption, int Top, void (TfrmChooseDir::*Click)(TComponent*)) {
    auto* B = new TMyButton(this);
    B->SetName(Name);
    B->SetBounds(200, Top, 106, 53);
    B->SetCaption(Caption);
    B->SetHighlightColor(QColor(128, 128, 0));
    // Click is copied into the handler, since the parameter is gone once MakeButton returns.
    B->OnClick = [this, Click](TComponent* Sender) { (this->*Click)(Sender); };
    return B;
  };
  btnOk = MakeButton("btnOk", "Select", 8, &TfrmChooseDir::btnOkClick);
  btnCancel = MakeButton("btnCancel", "Cancel", 128, &TfrmChooseDir::btnCancelClick);
  btnCreateDir = MakeButton("btnCreateDir", "Create", 68, &TfrmChooseDir::btnCreateDirClick);

  FinishCreate(nullptr);
}

void TfrmChooseDir::FormCreate(TComponent*) { LoadSkin(); }

void TfrmChooseDir::LoadSkin() {
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C)) {
      QFont F = Button->font();
      F.setFamily("Times New Roman");
      F.setPointSize(18);
      Button->setFont(F);
    }
  imgBack->SetPicture(frmMain->imgBack->Picture().copy());
  const TIniFile& Ini = *frmMain->Ini;
  const struct { TMyButton* Button; const char* Top; const char* Left; } Placement[] = {
      {btnOk, "OkTop", "OkLeft"}, {btnCancel, "CancelTop", "CancelLeft"}, {btnCreateDir, "CreateTop", "CreateLeft"}};
  for (const auto& P : Placement) {
    P.Button->SetBitmap(frmMain->btnInstall->Bitmap().copy());
    // The skin's place replaces the constructor's. A missing key reads as 0, so a button without
    // keys lands in the top left corner.
    P.Button->SetTop(Ini.ReadInteger("SkinDir", P.Top, 0));
    P.Button->SetLeft(Ini.ReadInteger("SkinDir", P.Left, 0));
  }
  ApplyShape();
}

void TfrmChooseDir::btnOkClick(TComponent*) {
  const std::string Selected = TreeView->SelectedPath();
  if (Selected.empty()) return;  // nothing chosen yet: stay open
  // The folder is handed over before the modal result is set, so whoever sees mrOk finds
  // TargetFolder filled.
  frmInstall->TargetFolder = Selected;
  SetModalResult(mrOk);
}

void TfrmChooseDir::btnCancelClick(TComponent*) { SetModalResult(mrCancel); }

void TfrmChooseDir::btnCreateDirClick(TComponent*) {
  const std::string Selected = TreeView->SelectedPath();
  std::string Text = Selected;
  InputQuery("Create Directory", "Directory Name:", Text);
  // InputQuery's result is not looked at: text equal to the selected path means that there is
  // nothing to create.
  if (TreeView->SelectedPath() == Text) return;
  // A bare name is meant below the selected folder, not below wherever the
  // installer happened to be started.
  if (!Text.empty() && Text.front() != PathDelim && !Selected.empty())
    Text = IncludeTrailingPathDelimiter(Selected) + Text;
  // With /home/a selected, "game" has become /home/a/game by now, while /opt/game is used as
  // typed. On failure the tree stays as it was.
  if (!ForceDirectories(Text)) return;
  // The root is made visible because a new, empty folder would otherwise leave no node to select.
  TreeView->SetShowRoot(true);
  TreeView->SetRoot(Text);
}
