#pragma once
// The main window: carries the support files, opens the configuration,
// shows the scrolling line and leads to the other windows.

#include "app/uSkinForm.h"
#include "platform/IniFiles.h"
#include "platform/ShownFolder.h"

#include <cstdint>
#include <future>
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
  // Check, when given, is the design data's integrity check: the storage
  // ends writing the stored files with its verdict, and hands out nothing
  // before it.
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
  // SupportDir as every text names it: by the folder's real path.
  TShownFolder SupportFolder;
  std::unique_ptr<TIniFile> Ini;

  void FormCreate(TComponent* Sender);
  void FileStorageExtracted(TComponent* Sender, const std::string& FileName, int32_t FileSize, bool Successfully);
  void FormClose(TComponent* Sender, TCloseAction& Action);
  void btnInstallClick(TComponent* Sender);
  void btnNFOClick(TComponent* Sender);
  void btnExitClick(TComponent* Sender);

  std::string UnscrambleText(const std::string& Text) const;
  // The audio error box: Msg and the library's error code.
  void ShowBassError(const std::string& Msg);
  void ShowBassError(const std::string& Msg, uint32_t Code);
  void LoadSkin();
  TBitmap LoadJpegBitmap(const std::string& FileName) const;

protected:
  void DoShow() override;

private:
  // What opening the output and loading the module came to, taken on the
  // thread that did it (the library keeps its error code per thread).
  struct TMusicStart {
    uint32_t Handle = 0;
    bool OutputOpened = true;
    uint32_t OutputError = 0;
    uint32_t LoadError = 0;
    std::string ModulePath;
  };

  // Binds the audio library; false when it is missing or of another
  // version, and the program is ending.
  bool BindAudioLibrary();
  // Opens the output and plays the module installer.ini names, on a thread
  // of its own; asked once the window is first on the screen.
  void StartMusic();
  // Back on this window's thread: takes the handle and tells the user when
  // there is no output.
  void MusicStarted();
  void StopMusic();
  // The skin picture installer.ini names, in the support folder.
  std::string SkinPicturePath() const;

private:
  bool FMusicAsked = false;
  bool FMusicStarted = false;
  std::future<TMusicStart> FMusicStart;
};

extern TfrmMain* frmMain;
