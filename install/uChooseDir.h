/*
 * Declares the window that picks or creates a target folder; its controls are raw pointers created
 * with the form as owner, and the constructor binds its click handlers.
 */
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
};

extern TfrmChooseDir* frmChooseDir;
