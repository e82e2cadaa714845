// Failures inside the library travel as exceptions and become result codes
// at the C interface; nothing of C++ crosses it.
#pragma once

#include <cstdint>

namespace ace {

// One of the ACE_ERROR_* codes of unacev2.h.
struct Failure {
  int32_t code;
};

// A compressed or encrypted stream that cannot be right: bad Huffman
// table, distance before the start, length past the end, truncated data.
[[noreturn]] void corrupt();

}  // namespace ace

namespace ace {

// A callback answered "cancel": the run ends at once.
struct Cancelled {};

}  // namespace ace
