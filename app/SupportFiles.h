#pragma once
// The support files as every way of running the installer keeps them: in a
// fresh private folder of this run below the temporary folder's
// Installer/, written over whatever is there and removed at the end.

#include <string>

class TacFileStorage;

void SetUpSupportFiles(TacFileStorage& Storage);
// Raises EFolderError with the sentence for the user when the support file
// FileName was not written: running on without it would load whatever else
// answers to its name, or fail later in a way nobody can explain.
void RequireSupportFile(const TacFileStorage& Storage, const std::string& FileName, bool Written);
