#pragma once
// The installation window: extracts the release archive into the chosen
// folder, with a gauge for the current entry and one for the whole run.

#include "app/uSkinForm.h"
#include "install/AceExtraction.h"
#include "install/ReleaseExtraction.h"
#include "install/RTdunRar.h"
#include "install/SpaceCheck.h"

#include <memory>
#include <string>
#include <vector>

class TGauge;
class TPreparedMessageDlg;
class TLabel;
class TMyButton;

class TfrmInstall : public TSkinForm {
public:
  // Design: the window's own design values (the archive password), if any.
  explicit TfrmInstall(TComponent* AOwner, TDesignData* Design = nullptr);
  ~TfrmInstall() override;

  TdRar* dRar;
  TLabel* Label2;
  TGauge* curProgress;
  TLabel* Label1;
  TGauge* totProgress;
  TLabel* lblCurrentFile;
  TMyButton* btnStart;
  TMyButton* btnCancel;
  std::string TargetFolder;
  std::string ArchiveType;
  // Password of encrypted ACE entries, from the design data; only ever in
  // memory. Empty: the user is asked.
  std::string ArchivePassword;

  void FormCreate(TComponent* Sender);
  void FormClose(TComponent* Sender, TCloseAction& Action);
  void FormDestroy(TComponent* Sender);
  void LoadSkin();
  void btnStartClick(TComponent* Sender);
  void btnCancelClick(TComponent* Sender);
  void dRarExtract(TComponent* Sender, TRARHeaderData eFile, bool Result);

  bool Running() const { return FRunning; }
  // The extraction of the release as the window stands (ArchiveType, the
  // archive's path, installer.ini's Disks, the password), made anew when
  // one of them changed; Start! runs it.
  TExtraction& Extraction();
  // The same, as an ACE extraction (the archive type is not RAR).
  TAceExtraction& AceRun() { return dynamic_cast<TAceExtraction&>(Extraction()); }
  // Asks a run in progress to end after its current entry, as Cancel does.
  void RequestStop();
  // Names TargetFolder on the line, its middle left out when it is too long
  // for the window.
  void ShowTarget();

  // Where Start! learns how much room the chosen folder has.
  TFreeSpaceQuery FreeSpace = FreeSpaceOf;

  void DefineProperties(TFiler& Filer) override;

protected:
  void DoShow() override;

private:
  class TView;
  // "Disks" from installer.ini, or a sane count when it is below zero.
  int32_t ConfiguredVolumeCount() const;
  // False when a release of Needed bytes does not fit the chosen folder
  // and the user would rather not go on.
  bool TargetHasRoom(uint64_t Needed);
  // False when the release would replace files already in the chosen
  // folder (Replaced) and the user, asked once, would rather not.
  bool ReplaceAgreed(const std::vector<std::string>& Replaced);

  std::unique_ptr<TView> FView;
  std::unique_ptr<TExtraction> FRun;
  // What FRun was made for.
  TReleaseArchive FRunArchive;
  // The information box an ACE run ends with, built while the window waits
  // for Start! so that the end of a run does not wait for it.
  std::unique_ptr<TPreparedMessageDlg> FInformationBox;

  bool FRunning = false;
  bool FCloseWhenStopped = false;
};

extern TfrmInstall* frmInstall;
