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
class TPayloadCheck;

class TfrmMain : public TSkinForm {
public:
  // Design is the installer's design data (its stored files among it).
  // Check, when given, is the design data's integrity check: it is waited
  // for once the stored files are written and before anything uses them.
  TfrmMain(TComponent* AOwner, TDesignData* Design, TPayloadCheck* Check = nullptr);
  // Stops the music and releases the audio library if the close handler
  // has not: a program ended during start-up never closes its window.
  ~TfrmMain() override;

  TacFileStorage* FileStorage;
  TMyButton* btnInstall;
  TMyButton* btnNFO;
  TMyButton* btnExit;
  TMyScroller* ScrollingText;
  uint32_t MusicHandle = 0;
  std::string NFOPath;
  std::string SupportDir;
  std::unique_ptr<TIniFile> Ini;

  void Loaded() override;
  void FormCreate(TComponent* Sender);
  void FileStorageExtracted(TComponent* Sender, const std::string& FileName, int32_t FileSize, bool Successfully);
  void FormClose(TComponent* Sender, TCloseAction& Action);
  void btnInstallClick(TComponent* Sender);
  void btnNFOClick(TComponent* Sender);
  void btnExitClick(TComponent* Sender);

  std::string UnscrambleText(const std::string& Text) const;
  // The audio error box: Msg and the library's error code.
  void ShowBassError(const std::string& Msg);
  void LoadSkin();
  QImage LoadJpegBitmap(const std::string& FileName) const;

private:
  // Binds the audio library and plays the module installer.ini names; false
  // when the library is missing or of another version, and the program is
  // ending.
  bool StartMusic();
  void StopMusic();
  // The skin picture installer.ini names, in the support folder.
  std::string SkinPicturePath() const;

private:
  TPayloadCheck* FPayloadCheck;
};

extern TfrmMain* frmMain;
