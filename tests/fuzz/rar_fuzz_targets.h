// What the fuzzers feed: one archive's bytes, any bytes at all. Each target
// must come back (no crash, no hang, no leak, memory bounded) whatever they
// are. The same functions are replayed by a plain test over the fixtures and
// every input the fuzzer ever found, so what was fixed stays fixed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rarfuzz {

// Our own RAR 4 / RAR 5 header walk over the bytes as one volume, and the
// joining of its pieces into entries.
int headerWalk(const uint8_t* data, size_t size);

// The library as the installer drives it: open, then read every header and
// test every entry (decoded by libarchive, checked by us).
int extraction(const uint8_t* data, size_t size);

}  // namespace rarfuzz
