#pragma once
// Binding of the ACE library, loaded at run time from the support folder:
// its entry points, and the records the installer hands it.

#include "ace/unacev2.h"

#include <cstdint>
#include <string>

// The destination and the text argument travel in buffers of this size,
// their terminating NUL included.
constexpr size_t kAcePathBufferSize = 256;

// Result of AceExtractArchive when the library is not there to call, and
// when the destination folder does not fit its buffer.
constexpr int32_t kAceLibraryNotLoaded = -1;
constexpr int32_t kAceDestinationTooLong = -2;

// What the initialisation record carries besides the callbacks.
constexpr uint32_t kAceMaxArchiveTestBytes = 0x1FFFF;
constexpr uint32_t kAceMaxFileBufSize = 0x2FFFF;

// Binds UnAceV2.Dll in Folder with every entry point, or nothing.
bool LoadUnAceLibrary(const std::string& Folder);
// Why the last LoadUnAceLibrary failed, in the loader's words (naming the
// file); empty when it did not fail.
const std::string& UnAceLibraryError();
void UnloadUnAceLibrary();
bool UnAceLibraryLoaded();
// ACEInitDll with the caller's record, its comment buffer and temporary
// folder filled in from buffers that live as long as the library (it keeps
// their addresses); kAceLibraryNotLoaded without the library.
int32_t CallAceInitDll(AceInitData& Init, const std::string& TemporaryFolder);
// 0 when the archive was extracted.
int32_t AceExtractArchive(const std::string& ArchivePath, const std::string& Destination,
                          const std::string& Text, int32_t Flag);
// ACEList: the state callback hears of every entry; 0 when the whole
// archive was read.
int32_t AceListArchive(const std::string& ArchivePath);
// ACETest: every entry decoded and checked, nothing written; 0 when the
// whole archive was read.
int32_t AceTestArchive(const std::string& ArchivePath);
