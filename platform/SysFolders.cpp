/*
 * Picks the first temporary folder that has the needed room and that the caller's check accepts.
 * Folders passed over are remembered, either as too small or by the first refusal, so that the
 * error can say why none would do. With no candidates, TempPath is returned unchecked.
 */
#include "platform/SysFolders.h"

#include "platform/SysUtils.h"

#include <cstdio>

namespace {

std::string MiB(int64_t Bytes) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f MiB", static_cast<double>(Bytes) / (1 << 20));
  return Text;
}

}  // namespace

std::string ChooseTempFolderWithRoom(const TFolderProvider& Folders, int64_t Needed, const std::string& What,
                                     const TTempFolderRefusal& Refuses) {
  std::string TooSmall;
  std::string FirstRefusal;
  const std::vector<std::string> Candidates = Folders.TempCandidates();
  for (const std::string& Candidate : Candidates) {
    const std::optional<int64_t> Free = Folders.FreeSpace(Candidate);
    // Unknown free space does not rule a folder out.
    if (Free && *Free < Needed) {
      TooSmall += (TooSmall.empty() ? "" : ", ") + Candidate + " has " + MiB(*Free);
      continue;
    }
    const std::string Why = Refuses ? Refuses(Candidate) : std::string();
    if (Why.empty()) return Candidate;
    if (FirstRefusal.empty()) FirstRefusal = Why;
  }
  if (Candidates.empty()) return Folders.TempPath();
  // A refusal outranks lack of room; past this line, every candidate was too small.
  if (!FirstRefusal.empty()) throw EFolderError(FirstRefusal);
  throw EFolderError("The installer needs " + MiB(Needed) + " for " + What +
                     ", but no temporary folder has that much room (" + TooSmall +
                     "). Free some space, or set TMPDIR to a folder with room, then start the installer again.");
}
