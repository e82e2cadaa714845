#pragma once
// Design data for the main window as the installer carries it: the given
// stored files and the built button face; and the end of the windows made
// from it.

#include "TestUtils.h"
#include "app/uCredits.h"
#include "app/uMain.h"
#include "app/uNFOViewer.h"
#include "install/uChooseDir.h"
#include "install/uInstall.h"
#include "platform/Application.h"
#include "platform/DesignData.h"
#include "storage/acFileStorage.h"

#include <string>
#include <utility>
#include <vector>

inline TDesignData InstallerDesign(const std::vector<std::pair<std::string, std::string>>& Files) {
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

// One of the support files the build collected.
inline std::pair<std::string, std::string> BuiltSupportFile(const std::string& Name) {
  return {Name, ReadAll(std::string(SUPPORT_FILES_DIR) + "/" + Name)};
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
