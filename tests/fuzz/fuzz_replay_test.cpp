// The fuzz targets over the RAR fixtures and every input the fuzzer found
// (tests/fixtures/rar/fuzz/, see the MANIFEST there), in the normal build and
// under the sanitizers: an input that once crashed or hung must stay fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rar_fuzz_targets.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputs() {
  std::vector<fs::path> out;
  const fs::path root = fs::path(TEST_FIXTURES_DIR) / "rar";
  for (const fs::path& folder : {root, root / "fuzz"}) {
    if (!fs::is_directory(folder)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
      if (e.is_regular_file() && e.path().extension() != ".md") out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replay(int (*target)(const uint8_t*, size_t)) {
  const std::vector<fs::path> files = inputs();
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string bytes = bytesOf(file);
    EXPECT_EQ(target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

}  // namespace

TEST(RarFuzzReplay, HeaderWalk) { replay(&rarfuzz::headerWalk); }

TEST(RarFuzzReplay, Extraction) { replay(&rarfuzz::extraction); }
