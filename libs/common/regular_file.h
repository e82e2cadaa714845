// Opening a file that is read as data: only a regular file is, and the
// answer comes at once. A FIFO or a device put where a file is expected
// would otherwise block in open() (waiting for a writer) or read forever.
#pragma once

#include <sys/stat.h>

namespace files {

// A descriptor open for reading (close-on-exec), or -1 when path cannot be
// opened or is not a regular file (folder, FIFO, device, socket). Info,
// when given, receives the file's status.
int openRegularFile(const char* path, struct stat* info = nullptr);

}  // namespace files
