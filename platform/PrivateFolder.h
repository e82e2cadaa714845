#pragma once
// A folder that belongs to one running installer: created with a name
// nobody can guess below a folder that passed the private-folder check, and
// held open from creation to destruction.
//
// Everything the installer writes, reads and loads from it goes through
// AccessPath(). On POSIX it names the folder by its open handle
// ("/proc/self/fd/N/"): renaming the folder away and putting another in its
// place, or swapping a parent folder, changes nothing for us, as a name
// appended to AccessPath() always reaches the folder that was created and
// checked. On Windows it is the folder's path, and the folder and the one
// holding it are held open without delete sharing, so that neither can be
// renamed or replaced while the installer runs; the folder is made with an
// access list for the running user alone.

#include <memory>
#include <string>

#include "platform/NativeFile.h"

class TPrivateFolder {
public:
  // Creates the folder below Base (which must exist). Throws EFolderError
  // with a sentence for the user when Base is not private or the folder
  // cannot be made.
  static std::unique_ptr<TPrivateFolder> CreateBelow(const std::string& Base);
  // Removes the folder when it is empty; what is still in it stays.
  ~TPrivateFolder();
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;

  // The folder's name in the file system, ending in '/', for messages.
  const std::string& Path() const { return FPath; }
  // The folder reached through its handle, ending in '/'.
  const std::string& AccessPath() const { return FAccessPath; }

private:
  TPrivateFolder() = default;
  TNativeFile FBaseHandle = kNoNativeFile;
  TNativeFile FHandle = kNoNativeFile;
  std::string FName;
  std::string FPath;
  std::string FAccessPath;
};

// Empties the folder behind handle Dir, sub-folders included, without
// following any link out of it. Returns 0 or the errno of the first failure.
int RemoveFolderContents(int Dir);

// Removes folder Name in Base when it is still the folder behind handle
// Folder: first its contents, then the folder. Returns 0 or an errno.
int RemovePrivateFolder(int Base, const std::string& Name, int Folder);
