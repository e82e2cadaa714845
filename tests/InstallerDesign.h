#pragma once
// Design data for the main window as the installer carries it: the given
// stored files (with the audio library) and the built button face; and the
// end of the windows made from it.

#include "TestUtils.h"
#include "app/uCredits.h"
#include "app/uMain.h"
#include "app/uNFOViewer.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "platform/Application.h"
#include "platform/DesignData.h"
#include "storage/acFileStorage.h"

#include <string>
#include <utility>
#include <vector>

// One of the support files the build collected.
inline std::pair<std::string, std::string> BuiltSupportFile(const std::string& Name) {
  return {Name, ReadAll(std::string(SUPPORT_FILES_DIR) + "/" + Name)};
}

// Exactly the given stored files.
inline TDesignData StoredFilesDesign(const std::vector<std::pair<std::string, std::string>>& Files) {
  TacFileStorage Storage(nullptr);
  for (const auto& [Name, Bytes] : Files) {
    auto F = std::make_unique<TStoredFile>();
    F->Name = Name;
    F->Size = static_cast<int32_t>(Bytes.size());
    F->Data.WriteBuffer(Bytes.data(), F->Size);
    Storage.Add(std::move(F));
  }
  TMemoryStream Stream;
  Storage.WriteStoredData(Stream);
  TDesignData D;
  D.FindOrAdd("FileStorage").Properties.push_back({"StoredData", TDesignValue::Binary(Stream.Bytes())});
  D.FindOrAdd("btnInstall").Properties.push_back({"Bitmap", TDesignValue::Binary(ReadAll(BUTTON_FACE))});
  return D;
}

// After a run of the application object: destroys the windows it owns, the
// main window last, and forgets them.
inline void DestroyApplicationWindows() {
  Application().DestroyForms();
  frmMain = nullptr;
  frmChooseDir = nullptr;
  frmNFOViewer = nullptr;
  frmCredits = nullptr;
  frmInstall = nullptr;
}

// Destroys the windows the way the program does, last created first (the
// main window's storage then removes the support files), and forgets them.
inline void DeleteInstallerWindows() {
  delete frmInstall;
  delete frmCredits;
  delete frmNFOViewer;
  delete frmChooseDir;
  delete frmMain;
  frmInstall = nullptr;
  frmCredits = nullptr;
  frmNFOViewer = nullptr;
  frmChooseDir = nullptr;
  frmMain = nullptr;
}

// The given stored files and, unless they hold one, the built audio
// library: without it the installer ends at start.
inline TDesignData InstallerDesign(std::vector<std::pair<std::string, std::string>> Files) {
  bool HasAudioLibrary = false;
  for (const auto& File : Files) HasAudioLibrary |= File.first == "bass.dll";
  if (!HasAudioLibrary) Files.push_back(BuiltSupportFile("bass.dll"));
  return StoredFilesDesign(Files);
}
