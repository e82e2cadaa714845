/*
 * Makes one temporary folder for the whole process at the first request and deletes it at exit;
 * later calls return the same folder, whatever Prefix they pass.
 */
#include "fuzz_scratch.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

namespace fuzz {

namespace {
const std::string* Made = nullptr;
}

const std::string& scratchFolder(const char* Prefix) {
  if (!Made) {
    std::string Template = (std::filesystem::temp_directory_path() / (std::string(Prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so Template holds the real path only after this
    // call.
    if (!mkdtemp(Template.data())) std::abort();
    Made = new std::string(Template);
    std::atexit([] {
      std::error_code Ignored;
      std::filesystem::remove_all(*Made, Ignored);
    });
  }
  return *Made;
}

void emptyFolder(const std::string& Folder) {
  std::error_code Ignored;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder, Ignored))
    std::filesystem::remove_all(Entry, Ignored);
}

}  // namespace fuzz
