/*
 * Turns a list of release items into RAR or ACE volumes in a folder. WriteReleaseVolumes picks the
 * writer; WriteRar hands the files over as they are, while WriteAce first has PackAce compress
 * them into one packed file. Both then settle the volume size through VolumeSizeFor, which counts
 * volumes by dry runs of the writer, and write for real with the same entries. ParseVolumeSize
 * stands apart and reads a size from text.
 */
#include "tools/ReleaseBuild.h"

#include "common/owned_fd.h"
#include "platform/SysUtils.h"
#include "tools/writers/ace_writer.h"
#include "tools/writers/rar4_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

// ACE's dictionary: 1 MiB, what the packer uses at its "normal" level.
const int kAceDictionaryBits = 20;
const int kAceStored = 0;
const int kAceLz77 = 1;
const uint32_t kPermissionBits = 0777;
// The packed stream of every ACE entry, one after the other.
const char kPackedFileName[] = "packed.lz77";

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

// Counts the volumes a volume size gives (none: too small for a header).
using TVolumeCount = std::function<std::optional<size_t>(uint64_t)>;

// The least volume size that splits the archive into at most Volumes
// volumes (the count falls as the size grows); it must give exactly that
// many.
uint64_t SizeForVolumes(size_t Volumes, uint64_t Whole, const TVolumeCount& Count) {
  uint64_t Low = kMinVolumeSize, High = std::max(2 * Whole + 4096, kMinVolumeSize);
  while (Low < High) {
    const uint64_t Mid = Low + (High - Low) / 2;
    const std::optional<size_t> Got = Count(Mid);
    // A size that gives no count is too small, like one that gives too many volumes, so both move
    // Low up. Low ends on the least size that passed, or on the first High, which the loop never
    // tried.
    if (Got && *Got <= Volumes)
      High = Mid;
    else
      Low = Mid + 1;
  }
  // The count can skip a number: if one size gives 4 volumes and the next gives 2, a wish for 3
  // ends on the size with 2 and is refused here.
  const std::optional<size_t> Got = Count(Low);
  if (!Got || *Got != Volumes)
    throw Exception("The release cannot be split into " + std::to_string(Volumes) + " volumes of at least " +
                    std::to_string(kMinVolumeSize / 1024) + " KiB (" + std::to_string(Got.value_or(0)) +
                    " at the nearest size); ask for fewer volumes.");
  return Low;
}

// The volume size the split asks for: 0 for one archive.
uint64_t VolumeSizeFor(const TVolumeSplit& Split, uint64_t Whole, const TVolumeCount& Count) {
  if (Split.VolumeSize > 0) {
    const std::optional<size_t> Got = Count(Split.VolumeSize);
    if (!Got) throw Exception("Volumes of " + std::to_string(Split.VolumeSize) + " bytes cannot hold the archive's headers; give a larger --volume-size.");
    // A size that holds everything in one volume becomes 0, so that a single archive is written
    // rather than a set of one.
    return *Got == 1 ? 0 : Split.VolumeSize;
  }
  if (Split.Volumes > 1) return SizeForVolumes(Split.Volumes, Whole, Count);
  return 0;
}

std::vector<std::string> WriteRar(const std::vector<TReleaseItem>& Items, const std::string& Base,
                                  const TVolumeSplit& Split) {
  std::vector<rar4::Entry> Entries;
  uint64_t Whole = 0;
  for (const TReleaseItem& Item : Items) {
    Entries.push_back(Item.Folder ? rar4::Entry::folder(Item.Name, rar4::Host::Unix)
                                  : rar4::Entry::fromFile(Item.Name, Item.Path, Item.Size));
    Entries.back().unixMode = Item.Mode & kPermissionBits;
    Entries.back().dosTime = Item.DosTime;
    // A rough figure for data and headers, used for the upper end of the search: 1000 bytes under
    // a 10-byte name count as 1000 + 40 + 64 = 1104.
    Whole += Item.Size + Item.Name.size() * 4 + 64;
  }
  rar4::Options Options;
  Options.naming = rar4::Naming::PartN;
  Options.dryRun = true;
  const auto Count = [&](uint64_t Size) -> std::optional<size_t> {
    Options.volumeSize = Size;
    try {
      return rar4::write(Base, Entries, Options).size();
    } catch (const std::runtime_error&) {
      return std::nullopt;
    }
  };
  const uint64_t VolumeSize = VolumeSizeFor(Split, Whole, Count);
  Options.dryRun = false;
  // Count leaves its last trial size in Options, so the chosen one must be set again.
  Options.volumeSize = VolumeSize;
  return rar4::write(Base, Entries, Options);
}

// Compresses each file into the packed file; a file that does not get
// smaller is stored as it is.
std::vector<acew::PackedEntry> PackAce(const std::vector<TReleaseItem>& Items, const std::string& PackedPath) {
  const files::OwnedFd Packed(::open(PackedPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (Packed.Get() < 0) throw Exception("Cannot write " + Quoted(PackedPath) + ": " + std::strerror(errno) + ".");
  std::vector<acew::PackedEntry> Entries;
  uint64_t End = 0;
  for (const TReleaseItem& Item : Items) {
    acew::PackedEntry E;
    E.name = AceStoredName(Item.Name);
    E.directory = Item.Folder;
    E.time = Item.DosTime;
    E.size = Item.Size;
    E.method = kAceStored;
    if (!Item.Folder && Item.Size > 0) {
      // O_NOFOLLOW refuses a symbolic link at the path, and O_NONBLOCK keeps the open from waiting
      // on a FIFO; the check of the opened descriptor below then turns away whatever is not a
      // regular file.
      const files::OwnedFd Source(::open(Item.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
      if (Source.Get() < 0) throw Exception("Cannot read " + Quoted(Item.Path) + ": " + std::strerror(errno) + ".");
      struct stat St {};
      if (::fstat(Source.Get(), &St) != 0 || !S_ISREG(St.st_mode))
        throw Exception(Quoted(Item.Path) + " is no longer a regular file; a release holds only files and folders.");
      ::posix_fadvise(Source.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
      const acew::Packed Result =
          acew::packLz77(Source.Get(), Item.Path, Item.Size, Packed.Get(), PackedPath, kAceDictionaryBits);
      E.crc = Result.crc;
      if (Result.packedSize < Item.Size) {
        E.method = kAceLz77;
        E.dataPath = PackedPath;
        // End is where the next stream starts: if 1000 bytes pack to 400 at offset 0, End becomes
        // 400 and the next stream begins there.
        E.dataOffset = End;
        E.dataSize = Result.packedSize;
        End += Result.packedSize;
      } else {
        // A stream that did not get smaller is cut off again and the write position moved back to
        // End, or the offsets of later entries would not match their streams.
        if (::ftruncate(Packed.Get(), static_cast<off_t>(End)) != 0 ||
            ::lseek(Packed.Get(), static_cast<off_t>(End), SEEK_SET) < 0)
          throw Exception("Cannot write " + Quoted(PackedPath) + ": " + std::strerror(errno) + ".");
        E.dataPath = Item.Path;
        E.dataSize = Item.Size;
      }
    }
    Entries.push_back(E);
  }
  return Entries;
}

std::vector<std::string> WriteAce(const std::vector<TReleaseItem>& Items, const std::string& Base,
                                  const TVolumeSplit& Split, const std::string& Folder) {
  // Packing comes first because the split depends on the packed sizes; the dry runs then reuse the
  // entries without compressing again.
  const std::vector<acew::PackedEntry> Entries = PackAce(Items, Folder + "/" + kPackedFileName);
  uint64_t Whole = 0;
  for (const auto& E : Entries) Whole += E.dataSize + E.name.size() + 64;
  acew::VolumeOptions Options;
  Options.dictionaryBits = kAceDictionaryBits;
  Options.dryRun = true;
  const auto Count = [&](uint64_t Size) -> std::optional<size_t> {
    Options.volumeSize = Size;
    try {
      return acew::writePacked(Base, Entries, Options).size();
    } catch (const std::runtime_error&) {
      return std::nullopt;
    }
  };
  const uint64_t VolumeSize = VolumeSizeFor(Split, Whole, Count);
  Options.dryRun = false;
  Options.volumeSize = VolumeSize;
  const std::vector<std::string> Paths = acew::writePacked(Base, Entries, Options);
  ::unlink((Folder + "/" + kPackedFileName).c_str());
  return Paths;
}

}  // namespace

std::vector<std::string> WriteReleaseVolumes(const std::vector<TReleaseItem>& Items, TArchiveFormat Format,
                                             const std::string& Name, const TVolumeSplit& Split,
                                             const std::string& Folder) {
  const std::string Base = Folder + "/" + Name;
  try {
    return Format == TArchiveFormat::Rar ? WriteRar(Items, Base, Split) : WriteAce(Items, Base, Split, Folder);
  } catch (const Exception&) {
    throw;
  } catch (const std::runtime_error& E) {
    throw Exception(E.what());
  }
}

std::optional<uint64_t> ParseVolumeSize(const std::string& Text) {
  uint64_t Value = 0;
  size_t I = 0;
  for (; I < Text.size() && Text[I] >= '0' && Text[I] <= '9'; ++I) {
    // Leaves room for Value * 10 + 9, whatever the digit is, so the very last values of the type,
    // from 18446744073709551610 up, are refused as well.
    if (Value > (UINT64_MAX - 9) / 10) return std::nullopt;
    Value = Value * 10 + static_cast<uint64_t>(Text[I] - '0');
  }
  if (I == 0) return std::nullopt;
  int Shift = 0;
  // A single character after the digits must be a unit: "64K" gives 64 << 10 = 65536, while "64KB"
  // has two left and gives nothing.
  if (I + 1 == Text.size()) {
    switch (Text[I]) {
      case 'K': case 'k': Shift = 10; break;
      case 'M': case 'm': Shift = 20; break;
      case 'G': case 'g': Shift = 30; break;
      default: return std::nullopt;
    }
  } else if (I != Text.size()) {
    return std::nullopt;
  }
  // Bits shifted out at the top would turn a huge size into a small one.
  if (Shift > 0 && Value > (UINT64_MAX >> Shift)) return std::nullopt;
  return Value << Shift;
}
