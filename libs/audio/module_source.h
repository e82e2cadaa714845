// Opens a tracker module with libopenmpt, from a stretch of a file (read
// through stream callbacks, never whole into our memory) or from memory.
#pragma once

#include <cstdint>

struct openmpt_module;

struct ModuleOpenResult {
  openmpt_module* Module = nullptr;  // owned by the caller when not null
  int32_t Error = 0;                 // a BASS_ERROR_* code when Module is null
};

// Length 0 means "to the end of the file".
ModuleOpenResult OpenModuleFile(const char* Path, uint32_t Offset, uint32_t Length);
ModuleOpenResult OpenModuleMemory(const void* Data, uint32_t Length);
