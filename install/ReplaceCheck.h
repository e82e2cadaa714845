#pragma once
// What a release would meet in the chosen folder, found from the archive's
// headers before anything is written: the user's files it would replace
// (so that none is replaced unasked), and what would make the run fail
// half-way (a file where the release has a folder, a folder where it has a
// file, a folder that cannot be written into), so that it can be said at
// once instead.

#include "install/Extraction.h"

#include <optional>
#include <string>
#include <vector>

// The files the release Run would write over in TargetFolder: each path
// (TargetFolder, then the entry's name) where the archive holds a file and
// the folder already holds something that is not a folder. Each path once,
// in the archive's order. None when the archive cannot be listed (the run
// then says why). Names the extraction refuses (absolute, "..") are left
// out, since nothing is written for them.
std::optional<std::vector<std::string>> FilesToReplace(TExtraction& Run, const std::string& TargetFolder);

// Something in TargetFolder the run could not get past.
struct TTargetConflict {
  enum TKind {
    // Path is no folder (a file, a link) where the release has a folder.
    NotAFolder,
    // Path is a folder where the release has a file.
    AFolder,
    // Path, the folder the release's entries land in (or the nearest one
    // of them that exists), cannot be written into by this process.
    NotWritable,
  };
  TKind Kind;
  std::string Path;
  bool operator==(const TTargetConflict&) const = default;
};

// What the window and the unattended run weigh before a run, from one
// listing of the release (listing a volume set costs a pass over every
// volume's headers): the sum of the entries' unpacked sizes, FilesToReplace's
// files and the conflicts, each path once, in the archive's order.
struct TReleaseSurvey {
  // The archive was listed to its end. When it was not (a missing or
  // damaged volume), the rest holds what the entries listed before the
  // failure would meet: a run writes those before it fails the same way.
  bool Listed = false;
  uint64_t UnpackedSize = 0;
  std::vector<std::string> Replaced;
  std::vector<TTargetConflict> Conflicts;
};
TReleaseSurvey SurveyRelease(TExtraction& Run, const std::string& TargetFolder);

// The question the window asks before such a run: how many files in
// TargetFolder would be replaced (Paths, as FilesToReplace gives them),
// naming the first few, and what each answer does.
std::string ReplaceQuestion(const std::string& TargetFolder, const std::vector<std::string>& Paths);

// Why the release cannot be installed into TargetFolder (Conflicts not
// empty): the first few paths and what each is, then WhatToDo, the way out
// the caller offers (another folder, another --target).
std::string ConflictSentence(const std::string& TargetFolder, const std::vector<TTargetConflict>& Conflicts,
                             const std::string& WhatToDo);
