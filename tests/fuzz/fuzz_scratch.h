#pragma once
// A scratch folder for fuzz targets that write files: made on first use
// below TMPDIR and removed when the process exits (a fuzzing job libFuzzer
// kills leaves it to whoever set TMPDIR).

#include <string>

namespace fuzz {

// The folder's path, without a separator at its end; Prefix names it.
const std::string& scratchFolder(const char* Prefix);

// Removes everything in Folder, keeping Folder itself.
void emptyFolder(const std::string& Folder);

}  // namespace fuzz
