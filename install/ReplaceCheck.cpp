#include "install/ReplaceCheck.h"

#include "common/printable.h"
#include "platform/FileUtils.h"

#include "safe_output/safe_output.h"

#include <cstdint>
#include <set>
#include <string_view>

namespace {

// The question names this many of the files; the rest are counted.
constexpr size_t kNamedInQuestion = 5;

// The entry's place below TargetFolder, joined with the system's
// separator: the one the extraction libraries' safe writer resolves the
// name to; none for a name it refuses.
std::optional<std::string> PlaceOf(const std::string& TargetFolder, std::string_view Name) {
  const std::optional<std::vector<std::string>> Parts = safe_output::safeComponents(Name);
  if (!Parts) return std::nullopt;
  std::string Path = TargetFolder;
  for (const std::string& Part : *Parts) {
    if (Path.empty() || !IsPathDelimiter(Path.back())) Path += PathDelim;
    Path += Part;
  }
  return Path;
}

}  // namespace

std::optional<TReleaseSurvey> SurveyRelease(TExtraction& Run, const std::string& TargetFolder) {
  TReleaseSurvey Survey;
  std::set<std::string> Seen;
  const bool Listed = Run.List([&](const TArchiveEntry& Entry) {
    Survey.UnpackedSize = AddEntrySize(Survey.UnpackedSize, Entry.Size);
    if (Entry.Folder) return;
    const std::optional<std::string> Path = PlaceOf(TargetFolder, Entry.Name);
    if (Path && NonFolderAt(*Path) && Seen.insert(*Path).second) Survey.Replaced.push_back(*Path);
  });
  if (!Listed) return std::nullopt;
  return Survey;
}

std::optional<std::vector<std::string>> FilesToReplace(TExtraction& Run, const std::string& TargetFolder) {
  std::optional<TReleaseSurvey> Survey = SurveyRelease(Run, TargetFolder);
  if (!Survey) return std::nullopt;
  return std::move(Survey->Replaced);
}

std::string ReplaceQuestion(const std::string& TargetFolder, const std::vector<std::string>& Paths) {
  const size_t Count = Paths.size();
  std::string Text = std::to_string(Count) + (Count == 1 ? " file" : " files") + " in \"" + TargetFolder +
                     "\" would be replaced by the release's file of the same name: ";
  const std::string Prefix = TargetFolder.empty() ? TargetFolder : IncludeTrailingPathDelimiter(TargetFolder);
  for (size_t I = 0; I < Count && I < kNamedInQuestion; ++I) {
    if (I > 0) Text += ", ";
    const std::string& Path = Paths[I];
    Text += printable::escaped(Path.compare(0, Prefix.size(), Prefix) == 0 ? Path.substr(Prefix.size()) : Path);
  }
  if (Count > kNamedInQuestion) Text += " and " + std::to_string(Count - kNamedInQuestion) + " more";
  Text += ".\n\nReplace them? No writes nothing; Cancel then closes this window, and Install lets you choose "
          "another folder.";
  return Text;
}
