#pragma once
// The folder chooser: the first step of an installation.

#include "app/uSkinForm.h"

class TShellTreeView;
class TMyButton;
class TMyScroller;

class TfrmChooseDir : public TSkinForm {
public:
  explicit TfrmChooseDir(TComponent* AOwner);

  TShellTreeView* TreeView;
  TMyButton* btnOk;
  TMyButton* btnCancel;
  TMyButton* btnCreateDir;
  TMyScroller* ScrollingText;

  void FormCreate(TComponent* Sender);
  void LoadSkin();
  void btnOkClick(TComponent* Sender);
  void btnCancelClick(TComponent* Sender);
  void btnCreateDirClick(TComponent* Sender);

private:
  // Starts the tree on the user's home folder, opened, so that Select at
  // once never means the root of the file system; the root stays "/".
  void SelectHomeFolder();
  // Asks before the root of the file system, or a folder the user cannot
  // write, is taken as the target; true when it may be taken.
  static bool ConfirmTarget(const std::string& Folder);
};

extern TfrmChooseDir* frmChooseDir;
