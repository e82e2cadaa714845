#pragma once
// The main window: carries the support files, opens the configuration,
// shows the scrolling line and leads to the other windows.

#include "app/uSkinForm.h"
#include "platform/IniFiles.h"

#include <cstdint>
#include <memory>
#include <string>

class TacFileStorage;
class TMyButton;
class TMyScroller;
struct TDesignData;

class TfrmMain : public TSkinForm {
public:
  // Design is the installer's design data (its stored files among it).
  TfrmMain(TComponent* AOwner, TDesignData* Design);

  TacFileStorage* FileStorage;
  TMyButton* btnInstall;
  TMyButton* btnNFO;
  TMyButton* btnExit;
  TMyScroller* ScrollingText;
  uint32_t MusicHandle = 0;
  std::string NFOPath;
  std::string SupportDir;
  std::unique_ptr<TIniFile> Ini;

  void FormCreate(TComponent* Sender);
  void FileStorageExtracted(TComponent* Sender, const std::string& FileName, int32_t FileSize, bool Successfully);
  void FormClose(TComponent* Sender, TCloseAction& Action);
  void btnInstallClick(TComponent* Sender);
  void btnNFOClick(TComponent* Sender);
  void btnExitClick(TComponent* Sender);

  std::string UnscrambleText(const std::string& Text) const;
  void LoadSkin();
  QImage LoadJpegBitmap(const std::string& FileName) const;

private:
  // The skin picture installer.ini names, in the support folder.
  std::string SkinPicturePath() const;
};

extern TfrmMain* frmMain;
