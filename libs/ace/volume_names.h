// Names of the volumes of an ACE set, derived from the first volume's
// path: NAME.ace is followed by NAME.c00, NAME.c01, ...; the letter takes
// the case of the first volume's extension (NAME.ACE, NAME.C00). Header
// only, so that the binding and the writers name volumes by the same rule
// without calling into the library.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>

namespace ace {

inline constexpr char kVolumeLetterLower = 'c';
inline constexpr char kVolumeLetterUpper = 'C';

// The path without its extension (the dot after the last '/', if any).
inline std::string volumeStem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return hasExtension ? path.substr(0, dot) : path;
}

// Whether the path's extension begins with a capital letter.
inline bool upperCaseExtension(const std::string& path) {
  const std::string stem = volumeStem(path);
  return stem.size() + 1 < path.size() && std::isupper(static_cast<unsigned char>(path[stem.size() + 1]));
}

// The extension of volume `index` of a set (0 is the first volume, ".ace";
// 1 is ".c00", 2 ".c01", ...).
inline std::string volumeExtension(size_t index, bool upperCase) {
  if (index == 0) return upperCase ? ".ACE" : ".ace";
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%c%02zu", upperCase ? kVolumeLetterUpper : kVolumeLetterLower, index - 1);
  return suffix;
}

// The path of volume `index` of the set whose volume `volume` is (any of
// its volumes: only the folder, the stem and the letter case are taken
// from it); index 0 gives the first volume with the extension as written.
inline std::string volumePath(const std::string& volume, size_t index) {
  if (index == 0) return volume;
  return volumeStem(volume) + volumeExtension(index, upperCaseExtension(volume));
}

}  // namespace ace
