#pragma once
// The sections and keys of installer.ini: the one place they are spelled,
// for the windows, the unattended run and the payload tool alike.
//
// The general section is "Genaral". That is its name in the configuration
// format every release's installer.ini is written in, misspelled as it is;
// the installer reads exactly that name (in any letter case), so a file
// that says "[General]" gives no volume count, NFO or music.

#include "platform/IniFiles.h"

#include <string>

namespace InstallerIni {

inline constexpr const char* kGeneral = "Genaral";
inline constexpr const char* kArchive = "Archive";
inline constexpr const char* kSkinMain = "SkinMain";
inline constexpr const char* kSkinDir = "SkinDir";
inline constexpr const char* kSkinInstall = "SkinInstall";

inline constexpr TIniKey kDisks{kGeneral, "Disks"};
inline constexpr TIniKey kNFOFile{kGeneral, "NFOFile"};
inline constexpr TIniKey kMODFile{kGeneral, "MODFile"};
inline constexpr TIniKey kArchiveType{kArchive, "Type"};
inline constexpr TIniKey kArchiveFileName{kArchive, "FileName"};
inline constexpr TIniKey kSkinBack{kSkinMain, "Back"};

// A key as sentences name it: "[Genaral] Disks".
inline std::string Spelled(const TIniKey& Key) { return std::string("[") + Key.Section + "] " + Key.Ident; }

// The value of Type that selects RAR; any other selects ACE.
inline constexpr const char* kTypeRar = "RAR";
// The value the payload tool writes for an ACE release.
inline constexpr const char* kTypeAce = "ACE";

enum class TArchiveFormat { Rar, Ace };

// The release archive's format as Type names it: exactly "RAR" is RAR,
// any other value (another letter case, nothing at all) is ACE.
inline TArchiveFormat ArchiveFormat(const std::string& Type) {
  return Type == kTypeRar ? TArchiveFormat::Rar : TArchiveFormat::Ace;
}

// Where a skinned window's button stands: a Top and a Left key.
struct TButtonPlace {
  const char* Window;  // as a packer knows it
  const char* Button;  // its caption
  TIniKey Top;
  TIniKey Left;
};

inline constexpr TButtonPlace kInstallPlace{"main window", "Install", {kSkinMain, "InstallTop"}, {kSkinMain, "InstallLeft"}};
inline constexpr TButtonPlace kNFOPlace{"main window", "NFO", {kSkinMain, "NFOTop"}, {kSkinMain, "NFOLeft"}};
inline constexpr TButtonPlace kExitPlace{"main window", "Exit", {kSkinMain, "ExitTop"}, {kSkinMain, "ExitLeft"}};
inline constexpr TButtonPlace kOkPlace{"folder chooser", "Select", {kSkinDir, "OkTop"}, {kSkinDir, "OkLeft"}};
inline constexpr TButtonPlace kChooserCancelPlace{"folder chooser", "Cancel", {kSkinDir, "CancelTop"},
                                                  {kSkinDir, "CancelLeft"}};
inline constexpr TButtonPlace kCreatePlace{"folder chooser", "Create", {kSkinDir, "CreateTop"}, {kSkinDir, "CreateLeft"}};
inline constexpr TButtonPlace kStartPlace{"installation window", "Start!", {kSkinInstall, "StartTop"},
                                          {kSkinInstall, "StartLeft"}};
inline constexpr TButtonPlace kInstallCancelPlace{"installation window", "Cancel", {kSkinInstall, "CancelTop"},
                                                  {kSkinInstall, "CancelLeft"}};

inline constexpr TButtonPlace kButtonPlaces[] = {kInstallPlace, kNFOPlace,           kExitPlace,  kOkPlace,
                                                 kChooserCancelPlace, kCreatePlace, kStartPlace, kInstallCancelPlace};

}  // namespace InstallerIni
