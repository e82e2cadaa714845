#pragma once
// Whether a release fits the file system of the folder it goes into,
// checked before anything is extracted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#if !defined(_WIN32)
#include <sys/statvfs.h>
#endif

// Bytes an unprivileged user may still write on the file system holding
// Folder (or, for a folder not made yet, its nearest existing parent);
// none when that cannot be found out.
std::optional<uint64_t> FreeSpaceOf(const std::string& Folder);
#if !defined(_WIN32)
// The bytes an unprivileged user may still write, from a file system's
// figures as statvfs(3) gives them: its free blocks counted in fragments.
uint64_t AvailableBytes(const struct statvfs& Info);
#endif
using TFreeSpaceQuery = std::function<std::optional<uint64_t>(const std::string& Folder)>;

// A size as people read it: "512 bytes", "1.2 GiB".
std::string HumanSize(uint64_t Bytes);

// The sentence saying that Needed bytes do not fit into Free; empty when
// they fit.
std::string SpaceShortage(uint64_t Needed, uint64_t Free);
