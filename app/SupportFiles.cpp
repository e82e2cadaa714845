/*
 * Configures a storage before its design is loaded; later, called from the storage's OnExtracted
 * handler, turns a file reported as unwritten into an exception.
 */
#include "app/SupportFiles.h"

#include "platform/FileUtils.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

void SetUpSupportFiles(TacFileStorage& Storage) {
  TAutoExtract& Auto = Storage.AutoExtract();
  Auto.Enabled = true;
  Auto.ExtractTo().CreatePath = true;
  Auto.ExtractTo().ToplevelDir = tdTempDir;
  Auto.ExtractTo().SetSubdirectory("Installer/");
  Auto.Overwrite = owAlways;
  Auto.RemoveOnTerminate = true;
  // With overwriting and removal both on, two installers running at once in a shared folder would
  // destroy each other's files.
  Auto.ExtractTo().PrivateRunFolder = true;
}

void RequireSupportFile(const TacFileStorage& Storage, const std::string& FileName, bool Written) {
  if (Written) return;
  throw EFolderError("The installer could not write its file \"" + ExtractFileName(FileName) + "\" into \"" +
                     Storage.ExtractFolderName() + "\": " + Storage.LastExtractError() +
                     ". Free some space there (or make it writable), then start the installer again.");
}
