#pragma once
// Which of the user's files a release would replace, found from the
// archive's headers before anything is written, so that no file is
// replaced unasked.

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

// What the window weighs before a run, from one listing of the release
// (listing a volume set costs a pass over every volume's headers): the sum
// of the entries' unpacked sizes and FilesToReplace's files.
struct TReleaseSurvey {
  uint64_t UnpackedSize = 0;
  std::vector<std::string> Replaced;
};
// None when the archive cannot be listed (the run then says why).
std::optional<TReleaseSurvey> SurveyRelease(TExtraction& Run, const std::string& TargetFolder);

// The question the window asks before such a run: how many files in
// TargetFolder would be replaced (Paths, as FilesToReplace gives them),
// naming the first few, and what each answer does.
std::string ReplaceQuestion(const std::string& TargetFolder, const std::vector<std::string>& Paths);
