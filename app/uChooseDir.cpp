#include "app/uChooseDir.h"

#include "app/uMain.h"
#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "app/uInstall.h"
#include "platform/FileUtils.h"
#include "platform/MessageBoxes.h"
#include "platform/ShellCtrls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TfrmChooseDir* frmChooseDir = nullptr;

namespace {

const char kFileSystemRoot[] = "/";

// The user's home folder ($HOME) itself, where the chooser opens: Select at
// once would spread the release among the user's own files.
bool IsHomeFolder(const std::string& Folder) {
  const char* Home = std::getenv("HOME");
  if (!Home || !*Home || Folder == kFileSystemRoot) return false;
  struct stat A {}, B {};
  return ::stat(Home, &A) == 0 && ::stat(Folder.c_str(), &B) == 0 && A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Empty when the folder can be written into by this process (its effective
// user, as the extraction will run), else why not.
std::string WhyNotWritable(const std::string& Folder) {
  if (::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
  return std::strerror(errno);
}

}  // namespace

TfrmChooseDir::TfrmChooseDir(TComponent* AOwner) : TSkinForm(AOwner) {
  SetName("frmChooseDir");
  SetCaption("");
  SetClientSize(315, 238);
  Position = poDesktopCenter;
  SetPopupParent(frmMain);
  OldCreateOrder = true;
  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };

  TreeView = new TShellTreeView(this);
  TreeView->SetName("TreeView");
  TreeView->SetBounds(6, 7, 186, 188);
  TreeView->SetShowRoot(false);
  SelectHomeFolder();

  ScrollingText = CreateScrollingText("Please select a target directory, or create a new one.");
  auto Click = [this](void (TfrmChooseDir::*Handler)(TComponent*)) {
    return [this, Handler](TComponent* Sender) { (this->*Handler)(Sender); };
  };
  btnOk = CreateSkinButton("btnOk", "Select", 200, 8, Click(&TfrmChooseDir::btnOkClick));
  btnCancel = CreateSkinButton("btnCancel", "Cancel", 200, 128, Click(&TfrmChooseDir::btnCancelClick));
  btnCreateDir = CreateSkinButton("btnCreateDir", "Create", 200, 68, Click(&TfrmChooseDir::btnCreateDirClick));
  SetCancelButton(btnCancel);

  FinishCreate(nullptr);
}

void TfrmChooseDir::SelectHomeFolder() {
  // Without a usable home the root stays selected.
  const char* Home = std::getenv("HOME");
  TreeView->SetRootLater(kFileSystemRoot, Home ? Home : "");
}

void TfrmChooseDir::FormCreate(TComponent*) { LoadSkin(); }

void TfrmChooseDir::LoadSkin() {
  SetButtonFonts();
  if (CopySkin(*frmMain->imgBack, frmMain->btnInstall->Bitmap())) {
    const TIniFile& Ini = *frmMain->Ini;
    PlaceButton(btnOk, Ini, InstallerIni::kOkPlace);
    PlaceButton(btnCancel, Ini, InstallerIni::kChooserCancelPlace);
    PlaceButton(btnCreateDir, Ini, InstallerIni::kCreatePlace);
  }
  ApplyShape();
}

void TfrmChooseDir::btnOkClick(TComponent*) {
  const std::string Selected = TreeView->SelectedPath();
  if (Selected.empty()) return;  // nothing chosen yet: stay open
  if (!ConfirmTarget(Selected)) return;
  frmInstall->TargetFolder = Selected;
  SetModalResult(mrOk);
}

bool TfrmChooseDir::ConfirmTarget(const std::string& Folder) {
  std::string Question;
  if (IsHomeFolder(Folder)) {
    Question = "\"" + Folder +
               "\" is your home folder itself: the release's files and folders would land loose among your own. "
               "Install into it anyway? (No lets you Create a folder for the release, or select another.)";
  } else if (Folder == kFileSystemRoot) {
    Question = "\"/\" is the root of the whole file system, not a folder of its own: the release's files would "
               "land among the system's folders. Install into it anyway?";
  } else if (const std::string Why = WhyNotWritable(Folder); !Why.empty()) {
    Question = "The folder \"" + Folder + "\" cannot be written to (" + Why +
               "), so the installation would fail there. Install into it anyway?";
  } else {
    return true;
  }
  return MessageDlg(Question, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

void TfrmChooseDir::btnCancelClick(TComponent*) { SetModalResult(mrCancel); }

void TfrmChooseDir::btnCreateDirClick(TComponent*) {
  const std::string Selected = TreeView->SelectedPath();
  std::string Text = Selected;
  InputQuery("Create Directory", "Directory Name:", Text);
  if (TreeView->SelectedPath() == Text) return;
  // A bare name is meant below the selected folder, not below wherever the
  // installer happened to be started.
  if (!Text.empty() && Text.front() != PathDelim && !Selected.empty())
    Text = IncludeTrailingPathDelimiter(Selected) + Text;
  std::string Why;
  if (!ForceDirectories(Text, 0777, Why)) {
    // The chooser stays open with the folder selected before, which the
    // user now knows is not the new one.
    MessageDlg("The folder \"" + Text + "\" could not be created: " + Why +
                   ". Create it in a folder you may write to (your home folder, for one), or select an existing "
                   "folder.",
               TMsgDlgType::mtError, mbOK);
    return;
  }
  // The new folder is shown where it lies, its parents opened above it, so
  // that the user sees where the release will go.
  if (!TreeView->SelectPath(Text)) {
    TreeView->SetShowRoot(true);
    TreeView->SetRoot(Text);
  }
}
