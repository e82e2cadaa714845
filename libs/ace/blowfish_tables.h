// The Blowfish constants as ACE uses them.
#pragma once

#include <cstdint>

namespace ace {

extern const uint32_t kBlowfishP[18];
extern const uint32_t kBlowfishS[4][256];

}  // namespace ace
