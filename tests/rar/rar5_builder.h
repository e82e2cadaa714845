// Tiny RAR 5 archives put together byte by byte: stored files with a chosen
// Unix mode, and headers that lie about their data size. No archiver writes
// the lies, and the tests need both formats for what the RAR 4 writer covers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rar5 {

struct File {
  std::string name;
  std::string content;
  uint32_t unixMode = 0100644;  // full st_mode, type bits included
  // The header claims a data size that brings the next header position
  // back to this header itself (position + header + data wraps around).
  bool wrapToOwnHeader = false;
};

// Signature, main header, one stored file header (plus data) per file, end
// header.
std::string archive(const std::vector<File>& files);

// Writes bytes to path; throws std::runtime_error on failure.
void save(const std::string& path, const std::string& bytes);

}  // namespace rar5
