#pragma once
// The system folders a stored file can be placed relative to. The storage
// asks a provider, so tests can check its composition rules literally.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TFolderProvider {
public:
  virtual ~TFolderProvider() = default;
  // The user's temporary folder, ending in '/'.
  virtual std::string TempPath() const = 0;
  // The temporary folders to choose from when the first may be too small,
  // best first, each ending in '/'.
  virtual std::vector<std::string> TempCandidates() const { return {TempPath()}; }
  // Bytes that we may still write on Folder's file system; none when that
  // cannot be found out.
  virtual std::optional<int64_t> FreeSpace(const std::string& Folder) const;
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
  std::vector<std::string> TempCandidates() const override;
  std::string WindowsDir() const override;
  std::string SystemDir() const override;
  std::string ProgramFilesDir() const override;
  std::optional<std::string> ShellFolder(const std::string& ValueName) const override;
};

const TFolderProvider& SystemFolders();

// The temporary folders: $XDG_RUNTIME_DIR, $TMPDIR, /tmp, /var/tmp, then
// the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), leaving out any
// that is missing or mounted noexec (libraries cannot be loaded from
// there); each ends in '/'. On Windows the one temporary folder the system
// names for the user (GetTempPath), ending in '\\'.
std::vector<std::string> GetTempCandidates();
// The first of them (/tmp/ when there is none).
std::string GetTempPath();

// Why a temporary folder with room is passed over all the same (empty when
// it is taken).
using TTempFolderRefusal = std::function<std::string(const std::string& Folder)>;

// The temporary folder for Needed bytes of What ("its files"): the first of Folders' candidates with that much room (or whose
// room cannot be found out) that Refuses does not pass over; the temporary
// path when there is no candidate at all. Throws EFolderError with the
// first refusal's sentence, or with a sentence naming the room each
// candidate has.
std::string ChooseTempFolderWithRoom(const TFolderProvider& Folders, int64_t Needed, const std::string& What,
                                     const TTempFolderRefusal& Refuses = {});
