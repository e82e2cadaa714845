// One run over an archive: list, test or extract every entry, with the
// caller's callbacks told about each step and asked each question.
#pragma once

#include <cstdint>

#include "ace/unacev2.h"

namespace ace {

struct CallbackSet {
  AceInfoCallbackFn info = nullptr;
  AceErrorCallbackFn error = nullptr;
  AceRequestCallbackFn request = nullptr;
  AceStateCallbackFn state = nullptr;
};

// Result code of the run (see unacev2.h).
int32_t runArchive(const char* archivePath, const AceExtractData* options, uint32_t operation,
                   const CallbackSet& callbacks, const AceGlobalData& globalTemplate);

}  // namespace ace
