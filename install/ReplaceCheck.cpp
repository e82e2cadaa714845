#include "install/ReplaceCheck.h"

#include "common/printable.h"
#include "platform/FileUtils.h"

#include "safe_output/safe_output.h"

#include <cstdint>
#include <map>
#include <set>
#include <string_view>

namespace {

// The question and the refusal name this many paths; the rest are counted.
constexpr size_t kNamedInQuestion = 5;

// The entry's places are joined with the system's separator: the one the
// extraction libraries' safe writer resolves the name to.
std::string Joined(const std::string& Folder, const std::string& Name) {
  if (Folder.empty() || IsPathDelimiter(Folder.back())) return Folder + Name;
  return Folder + PathDelim + Name;
}

// What stands at a path, as the extraction meets it: it never follows a
// link (a link where a folder is needed stops it; one where a file goes is
// replaced).
using TFound = TPathKind;

TFound FoundAt(const std::string& Path) { return PathKindAt(Path); }

bool Writable(const std::string& Folder) { return FolderWritable(Folder); }

// The nearest folder that exists on the way to Path (Path itself, else
// its parents), where a run would make the rest.
std::string NearestExisting(std::string Path) {
  while (FoundAt(Path) == TFound::Nothing) {
    const size_t Cut = Path.find_last_of(PathDelimiters);
    if (Cut == std::string::npos) return ".";
    Path = Cut == 0 ? Path.substr(0, 1) : Path.substr(0, Cut);
  }
  return Path;
}

// Walks the entries against what TargetFolder holds; each path is looked
// at once, however many entries pass through it.
class TSurveyor {
public:
  TSurveyor(const std::string& TargetFolder, TReleaseSurvey& Into) : FTarget(TargetFolder), FSurvey(Into) {}

  void Entry(const TArchiveEntry& Entry) {
    FSurvey.UnpackedSize = AddEntrySize(FSurvey.UnpackedSize, Entry.Size);
    // A name the extraction refuses writes nothing.
    const std::optional<std::vector<std::string>> Parts = safe_output::safeComponents(Entry.Name);
    if (!Parts || Parts->empty()) return;
    std::string Path = FTarget;
    std::string Landing = FTarget;
    const size_t Folders = Entry.Folder ? Parts->size() : Parts->size() - 1;
    for (size_t I = 0; I < Parts->size(); ++I) {
      Path = Joined(Path, (*Parts)[I]);
      const TFound Found = Look(Path);
      if (I < Folders) {
        if (Found == TFound::Other) {
          Conflict(TTargetConflict::NotAFolder, Path);
          return;
        }
        // A folder entry already there is used as it is: nothing is written.
        if (Found == TFound::Folder && I + 1 == Parts->size()) return;
        if (Found == TFound::Folder) Landing = Path;
        continue;
      }
      if (Found == TFound::Folder) {
        Conflict(TTargetConflict::AFolder, Path);
        return;
      }
      if (Found == TFound::Other && FReplaced.insert(Path).second) FSurvey.Replaced.push_back(Path);
    }
    // Where the entry is written, or the folders for it are made.
    const std::string Folder = Landing == FTarget ? NearestExisting(FTarget) : Landing;
    if (FWritableChecked.insert(Folder).second && !Writable(Folder))
      Conflict(TTargetConflict::NotWritable, Folder);
  }

private:
  TFound Look(const std::string& Path) {
    const auto Known = FFound.find(Path);
    if (Known != FFound.end()) return Known->second;
    return FFound.emplace(Path, FoundAt(Path)).first->second;
  }
  void Conflict(TTargetConflict::TKind Kind, const std::string& Path) {
    if (FConflicting.insert(Path).second) FSurvey.Conflicts.push_back({Kind, Path});
  }

  const std::string& FTarget;
  TReleaseSurvey& FSurvey;
  std::map<std::string, TFound> FFound;
  std::set<std::string> FReplaced;
  std::set<std::string> FConflicting;
  std::set<std::string> FWritableChecked;
};

// Path as the user reads it below Folder: relative when it lies there.
std::string Below(const std::string& Folder, const std::string& Path) {
  const std::string Prefix = Folder.empty() ? Folder : IncludeTrailingPathDelimiter(Folder);
  return Path.compare(0, Prefix.size(), Prefix) == 0 && Path.size() > Prefix.size() ? Path.substr(Prefix.size())
                                                                                     : Path;
}

}  // namespace

TReleaseSurvey SurveyRelease(TExtraction& Run, const std::string& TargetFolder) {
  TReleaseSurvey Survey;
  TSurveyor Surveyor(TargetFolder, Survey);
  Survey.Listed = Run.List([&](const TArchiveEntry& Entry) { Surveyor.Entry(Entry); });
  return Survey;
}

std::optional<std::vector<std::string>> FilesToReplace(TExtraction& Run, const std::string& TargetFolder) {
  TReleaseSurvey Survey = SurveyRelease(Run, TargetFolder);
  if (!Survey.Listed) return std::nullopt;
  return std::move(Survey.Replaced);
}

std::string ReplaceQuestion(const std::string& TargetFolder, const std::vector<std::string>& Paths) {
  const size_t Count = Paths.size();
  std::string Text = std::to_string(Count) + (Count == 1 ? " file" : " files") + " in \"" + TargetFolder +
                     "\" would be replaced by the release's file of the same name: ";
  for (size_t I = 0; I < Count && I < kNamedInQuestion; ++I) {
    if (I > 0) Text += ", ";
    Text += printable::escaped(Below(TargetFolder, Paths[I]));
  }
  if (Count > kNamedInQuestion) Text += " and " + std::to_string(Count - kNamedInQuestion) + " more";
  Text += ".\n\nReplace them? No writes nothing; Cancel then closes this window, and Install lets you choose "
          "another folder.";
  return Text;
}

std::string ConflictSentence(const std::string& TargetFolder, const std::vector<TTargetConflict>& Conflicts,
                             const std::string& WhatToDo) {
  std::string Text = "The release cannot be installed into \"" + TargetFolder + "\", and nothing was written: ";
  for (size_t I = 0; I < Conflicts.size() && I < kNamedInQuestion; ++I) {
    if (I > 0) Text += "; ";
    const TTargetConflict& C = Conflicts[I];
    const std::string Path = "\"" + printable::escaped(C.Path) + "\"";
    switch (C.Kind) {
      case TTargetConflict::NotAFolder:
        Text += Path + " is a file where the release has a folder";
        break;
      case TTargetConflict::AFolder:
        Text += Path + " is a folder where the release has a file";
        break;
      case TTargetConflict::NotWritable:
        Text += "the folder " + Path + " cannot be written to";
        break;
    }
  }
  if (Conflicts.size() > kNamedInQuestion)
    Text += "; and " + std::to_string(Conflicts.size() - kNamedInQuestion) + " more";
  Text += ". Move or rename what is in the way (or make the folder writable), or " + WhatToDo;
  return Text;
}
