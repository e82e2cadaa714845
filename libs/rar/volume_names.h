// Names of the volumes of a set, derived from the first volume's path.
//
// Two naming schemes exist: "name.part1.rar, name.part2.rar, ..." (any digit
// width, kept for the whole set) and the old "name.rar, name.r00, name.r01,
// ..., name.r99, name.s00, ...".
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace unrar {

class VolumeNames {
 public:
  // preferPartNumbering: the archive says it uses ".partN.rar" names. It is
  // only honoured when the file name has that shape.
  VolumeNames(const std::string& firstVolume, bool preferPartNumbering);

  // Path of the volume at index (0 = the first volume). Empty when the
  // scheme has no name that far out.
  std::string name(size_t index) const;

 private:
  std::string first_;
  bool partStyle_ = false;
  std::string prefix_;  // up to and including "part" / up to the last '.'
  std::string suffix_;  // ".rar" after the digits
  unsigned long long firstNumber_ = 0;
  size_t width_ = 0;
  bool upperCase_ = false;
};

// Where a volume's name puts it in its set: the path its set's first
// volume has under the scheme (Game.part1.rar for Game.part3.rar at the
// same digit width, Game.rar for Game.r01, the extension's letter case
// kept), and its index (0 = the first; also for a name no scheme numbers,
// whose first is the path itself). partNumbering as for VolumeNames.
struct PlaceInSet {
  std::string first;
  size_t index = 0;
};
PlaceInSet placeInSet(const std::string& path, bool partNumbering);

// The path of an existing volume: path itself when it exists, else the
// regular file in its folder whose name differs only in ASCII letter case
// (Game.part1.rar, GAME.PART2.RAR; the smallest name should there be
// several), else path unchanged.
std::string findVolumeIgnoringCase(const std::string& path);

}  // namespace unrar
