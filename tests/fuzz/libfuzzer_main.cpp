// libFuzzer's entry point for one target, chosen at build time
// (FUZZ_TARGET names a function of rar_fuzz_targets.h).
#include "rar_fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rarfuzz::FUZZ_TARGET(data, size);
}
