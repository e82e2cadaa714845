#pragma once
// What a user is told when the release's archive is a later volume of its
// set and the set's first volume is not there, whatever the format.

#include <cstdint>
#include <string>

struct TMissingFirstVolume {
  // The sentence of the run, and the phrase for a summary ("its first
  // volume ... is missing").
  std::string Sentence;
  std::string Phrase;
};

// First: the missing first volume, Given: the volume installer.ini names,
// each as the user knows it and escaped for showing; Number: Given's place
// in its set counted from 1 (0: its headers say only that it is not the
// first).
TMissingFirstVolume MissingFirstVolumeText(const std::string& First, const std::string& Given, uint64_t Number);
