#pragma once
// The installation window: extracts the release archive into the chosen
// folder, with a gauge for the current entry and one for the whole run.

#include "app/uSkinForm.h"
#include "install/RTdunRar.h"
#include "libs/ace/unacev2.h"

#include <string>

class TGauge;
class TLabel;
class TMyButton;

// Set by Cancel; the ACE extraction gives up once it is set.
extern bool AceStopRequested;

// The ACE library's initialisation, and its callbacks: they show progress
// in the installation window, report errors, ask the library's questions
// and cancel the run once Cancel was pressed.
int32_t InitUnAce();
int32_t AceInfoCallback(AceInfoRecord* Info);
int32_t AceErrorCallback(AceErrorRecord* Error);
int32_t AceRequestCallback(AceRequestRecord* Request);
int32_t AceStateCallback(AceStateRecord* State);
void AceShowProgress(const AceProgressData& Progress);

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
  void dRarError(TComponent* Sender, int32_t Error);
  void dRarExtract(TComponent* Sender, TRARHeaderData eFile, bool Result);
  int32_t dRarProcessData(TComponent* Sender, unsigned char* Addr, int32_t BlockSize, int32_t Position);
  int32_t dRarVolumeChange(TComponent* Sender, char* ArcName, int32_t Mode);

  bool Running() const { return FRunning; }
  // Asks a run in progress to end after its current entry, as Cancel does.
  void RequestStop();

  void DefineProperties(TFiler& Filer) override;

private:
  // "Disks" from installer.ini, or a sane count when it is below zero.
  int32_t ConfiguredVolumeCount() const;
  void RunAceExtraction();

  bool FRunning = false;
  bool FCloseWhenStopped = false;
};

extern TfrmInstall* frmInstall;
