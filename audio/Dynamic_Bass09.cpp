/*
 * Defines, binds and clears the audio library's function pointers from one macro list, so a name
 * added there takes part in all three.
 */
#include "audio/Dynamic_Bass09.h"

#include "platform/LibraryLoader.h"

namespace Dynamic_Bass09 {
// decltype only reads the type declared in bass.h, so nothing here links against the library.
#define DYNAMIC_BASS09_DEFINE(Name) decltype(&::Name) Name = nullptr;
DYNAMIC_BASS09_ENTRY_POINTS(DYNAMIC_BASS09_DEFINE)
#undef DYNAMIC_BASS09_DEFINE
}  // namespace Dynamic_Bass09

namespace {

TLibrary BassLibrary;

// After the library is released its addresses lead nowhere.
void ForgetEntryPoints() {
#define DYNAMIC_BASS09_FORGET(Name) Dynamic_Bass09::Name = nullptr;
  DYNAMIC_BASS09_ENTRY_POINTS(DYNAMIC_BASS09_FORGET)
#undef DYNAMIC_BASS09_FORGET
}

}  // namespace

bool LoadBassLibrary(const std::string& Folder, const std::string& FileName) {
  if (BassLibrary.Loaded()) return true;
  // Returns before the loader runs, so BassLibraryError gains no reason for this failure.
  if (Folder.empty()) return false;
  const std::vector<TEntryPoint> EntryPoints = {
#define DYNAMIC_BASS09_ENTRY(Name) EntryPoint(#Name, Dynamic_Bass09::Name),
      DYNAMIC_BASS09_ENTRY_POINTS(DYNAMIC_BASS09_ENTRY)
#undef DYNAMIC_BASS09_ENTRY
  };
  return BassLibrary.Load(Folder, FileName, EntryPoints);
}

void UnloadBassLibrary() {
  if (BassLibrary.Loaded()) {
    // Has to precede Unload, while the pointer still leads into loaded code.
    if (Dynamic_Bass09::BASS_Free) Dynamic_Bass09::BASS_Free();
    BassLibrary.Unload();
  }
  ForgetEntryPoints();
}

bool BassLibraryLoaded() { return BassLibrary.Loaded(); }

const std::string& BassLibraryError() { return BassLibrary.LastError(); }
