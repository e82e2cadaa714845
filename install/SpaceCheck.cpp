/*
 * Finds the free space for a destination folder and words the shortage when a release does not
 * fit. The query climbs from a folder not yet made to the nearest one that exists, with one
 * version for Windows and one built on statvfs. An unknown figure comes back as none, which keeps
 * it apart from a full disk.
 */
#include "install/SpaceCheck.h"

#include <cerrno>
#include <cstdio>

#include "platform/FileUtils.h"
#include "platform/SysFolders.h"

namespace {

constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
constexpr double kUnitStep = 1024.0;

}  // namespace

#if defined(_WIN32)
// The system's figure for the caller (quotas included), taken for the
// nearest folder that exists.
std::optional<uint64_t> FreeSpaceOf(const std::string& Folder) {
  std::string Probe = Folder.empty() ? "." : Folder;
  while (!DirectoryExists(Probe)) {
    while (Probe.size() > 1 && IsPathDelimiter(Probe.back())) Probe.pop_back();
    const std::string Parent = ExtractFilePath(Probe);
    if (Parent.empty() || Parent == Probe) return std::nullopt;
    Probe = Parent;
  }
  const std::optional<int64_t> Free = SystemFolders().FreeSpace(Probe);
  // A negative figure counts as unknown, since the cast would turn it into a huge size.
  if (!Free || *Free < 0) return std::nullopt;
  return static_cast<uint64_t>(*Free);
}
#else
namespace {

std::string ParentOf(const std::string& Folder) {
  // The search starts before a trailing slash, so "/a/b/" gives "/a" and not "/a/b".
  const size_t Cut = Folder.find_last_of('/', Folder.size() > 1 ? Folder.size() - 2 : 0);
  if (Cut == std::string::npos) return ".";
  return Cut == 0 ? "/" : Folder.substr(0, Cut);
}

}  // namespace

uint64_t AvailableBytes(const struct statvfs& Info) {
  const uint64_t Blocks = Info.f_bavail;
  // Some file systems leave the fragment size unset.
  const uint64_t BlockSize = Info.f_frsize ? Info.f_frsize : Info.f_bsize;
  // A product beyond 64 bits is capped, as wrapping round would report too little space.
  return BlockSize != 0 && Blocks > UINT64_MAX / BlockSize ? UINT64_MAX : Blocks * BlockSize;
}

std::optional<uint64_t> FreeSpaceOf(const std::string& Folder) {
  std::string Probe = Folder.empty() ? "." : Folder;
  for (;;) {
    struct statvfs Info {};
    if (::statvfs(Probe.c_str(), &Info) == 0) return AvailableBytes(Info);
    // Only a missing path is worth a step up; "/" and "." end the climb.
    if (errno != ENOENT || Probe == "/" || Probe == ".") return std::nullopt;
    Probe = ParentOf(Probe);
  }
}
#endif

std::string HumanSize(uint64_t Bytes) {
  if (Bytes < 1024) return std::to_string(Bytes) + (Bytes == 1 ? " byte" : " bytes");
  // 1536 bytes become 1.5 and stay in KiB.
  double Value = static_cast<double>(Bytes) / kUnitStep;
  size_t Unit = 0;
  // Rounded to one decimal, 1023.96 KiB reads "1.0 MiB", not "1024.0 KiB".
  while (Value >= kUnitStep - 0.05 && Unit + 1 < std::size(kUnits)) {
    Value /= kUnitStep;
    ++Unit;
  }
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f %s", Value, kUnits[Unit]);
  return Text;
}

std::string SpaceShortage(uint64_t Needed, uint64_t Free) {
  // An exact fit is no shortage.
  if (Needed <= Free) return "";
  return "The release needs " + HumanSize(Needed) + " but the destination folder's file system has only " +
         HumanSize(Free) + " free.";
}
