#pragma once
// The system folders a stored file can be placed relative to. The storage
// asks a provider, so tests can check its composition rules literally.

#include <optional>
#include <string>

class TFolderProvider {
public:
  virtual ~TFolderProvider() = default;
  // The user's temporary folder, ending in '/'.
  virtual std::string TempPath() const = 0;
  // Counterparts of the Windows and system folders, without a trailing '/'.
  virtual std::string WindowsDir() const = 0;
  virtual std::string SystemDir() const = 0;
  // Counterpart of the program files folder, without a trailing '/'.
  virtual std::string ProgramFilesDir() const = 0;
  // A per-user shell folder by its classic value name ("Desktop",
  // "Personal", "My Pictures", "AppData"): empty text when the user has no
  // such folder, no value when it cannot be worked out at all.
  virtual std::optional<std::string> ShellFolder(const std::string& ValueName) const = 0;
};

// The running user's folders (XDG user folders, the private temporary folder).
class TSystemFolders : public TFolderProvider {
public:
  std::string TempPath() const override;
  std::string WindowsDir() const override;
  std::string SystemDir() const override;
  std::string ProgramFilesDir() const override;
  std::optional<std::string> ShellFolder(const std::string& ValueName) const override;
};

const TFolderProvider& SystemFolders();

// The temporary folder: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp, skipping
// any that is missing or mounted noexec (libraries cannot be loaded from
// there); always ends in '/'.
std::string GetTempPath();
