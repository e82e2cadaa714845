#pragma once
// Binding of the ACE library, loaded at run time from the support folder.
// Loading and releasing are in place; the extraction itself arrives with the
// ACE decoder, until then a run reports failure.

#include <cstdint>
#include <string>

bool LoadUnAceLibrary(const std::string& Folder);
void UnloadUnAceLibrary();
// 0 when the library is ready.
int32_t InitUnAce();
// 0 when the archive was extracted.
int32_t AceExtractArchive(const std::string& ArchivePath, const std::string& Destination,
                          const std::string& Text, int32_t Flag);
