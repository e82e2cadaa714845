/*
 * Turns the path of a set's first volume into the paths of the later ones, and a later volume's
 * path back into the first one's. The VolumeNames constructor picks the scheme and cuts the path
 * into pieces once; name() then only puts a number or extension between them. placeInSet() goes
 * the other way and keeps no state. Neither asks whether a volume exists: findVolumeIgnoringCase()
 * does that, matching a derived name against the folder's real contents.
 */
#include "rar/volume_names.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "common/file_system.h"

namespace unrar {
namespace {

bool endsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    // Only s is lowered, so tail must be given in lower case or it never matches.
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  }
  return true;
}

}  // namespace

VolumeNames::VolumeNames(const std::string& firstVolume, bool preferPartNumbering) : first_(firstVolume) {
  const size_t slash = files::lastSeparator(firstVolume);
  const size_t base = slash == std::string::npos ? 0 : slash + 1;

  // "<anything>.part<digits>.rar"
  if (preferPartNumbering && endsWithNoCase(firstVolume, ".rar")) {
    const size_t digitsEnd = firstVolume.size() - 4;
    size_t digitsStart = digitsEnd;
    while (digitsStart > base && std::isdigit(static_cast<unsigned char>(firstVolume[digitsStart - 1]))) {
      --digitsStart;
    }
    const size_t width = digitsEnd - digitsStart;
    // Eighteen digits fit an unsigned long long, so stoull stays in range, and base + 5 makes
    // ".part" lie within the file name. Game.part01.rar gives prefix "Game.part", width 2, number
    // 1 and suffix ".rar".
    if (width > 0 && width <= 18 && digitsStart >= base + 5 &&
        endsWithNoCase(firstVolume.substr(0, digitsStart), ".part")) {
      partStyle_ = true;
      prefix_ = firstVolume.substr(0, digitsStart);
      suffix_ = firstVolume.substr(digitsEnd);
      width_ = width;
      firstNumber_ = std::stoull(firstVolume.substr(digitsStart, width));
      return;
    }
  }

  // Old style: replace the extension (if any) by rNN, sNN, ...
  const size_t dot = firstVolume.find_last_of('.');
  // A dot in a folder name, or one that starts the file name, marks no extension; the whole path
  // is then kept and a dot added.
  if (dot != std::string::npos && dot > base) {
    prefix_ = firstVolume.substr(0, dot + 1);
    const std::string ext = firstVolume.substr(dot + 1);
    upperCase_ = !ext.empty() && std::isupper(static_cast<unsigned char>(ext[0]));
  } else {
    prefix_ = firstVolume + ".";
  }
}

std::string VolumeNames::name(size_t index) const {
  if (index == 0) return first_;
  if (partStyle_) {
    char digits[32];
    // The width is a minimum, so part9 is followed by part10.
    std::snprintf(digits, sizeof digits, "%0*llu", static_cast<int>(width_), firstNumber_ + index);
    return prefix_ + digits + suffix_;
  }
  // .r00 .. .r99, then .s00 .. .z99.
  const size_t n = index - 1;
  const size_t letter = n / 100;
  // The nine letters r to z give 900 names: index 900 ends in z99, and index 901 has none.
  if (letter > static_cast<size_t>('z' - 'r')) return {};
  char ext[8];
  std::snprintf(ext, sizeof ext, "%c%02zu", static_cast<char>((upperCase_ ? 'R' : 'r') + letter), n % 100);
  return prefix_ + ext;
}

PlaceInSet placeInSet(const std::string& path, bool partNumbering) {
  const size_t slash = path.find_last_of('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (partNumbering && endsWithNoCase(path, ".rar")) {
    const size_t digitsEnd = path.size() - 4;
    size_t digitsStart = digitsEnd;
    while (digitsStart > base && std::isdigit(static_cast<unsigned char>(path[digitsStart - 1]))) --digitsStart;
    const size_t width = digitsEnd - digitsStart;
    if (width > 0 && width <= 18 && digitsStart >= base + 5 && endsWithNoCase(path.substr(0, digitsStart), ".part")) {
      const unsigned long long number = std::stoull(path.substr(digitsStart, width));
      // Counting starts at 1, so a volume numbered 0 has no place and stands as its own first.
      if (number == 0) return {path, 0};
      char digits[32];
      std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(width), 1);
      return {path.substr(0, digitsStart) + digits + path.substr(digitsEnd), static_cast<size_t>(number - 1)};
    }
  }
  // ".r00" is the second volume, ".r99" the 101st, ".s00" the 102nd, ...
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < base || path.size() - dot != 4) return {path, 0};
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path[dot + 1])));
  if (letter < 'r' || letter > 'z' || !std::isdigit(static_cast<unsigned char>(path[dot + 2])) ||
      !std::isdigit(static_cast<unsigned char>(path[dot + 3])))
    return {path, 0};
  // For s05 this is 1 + 100 + 0 + 5 = 106, the index from which name() makes s05 again.
  const size_t index = 1 + static_cast<size_t>(letter - 'r') * 100 + static_cast<size_t>(path[dot + 2] - '0') * 10 +
                       static_cast<size_t>(path[dot + 3] - '0');
  const bool upper = std::isupper(static_cast<unsigned char>(path[dot + 1])) != 0;
  return {path.substr(0, dot + 1) + (upper ? "RAR" : "rar"), index};
}

std::string findVolumeIgnoringCase(const std::string& path) {
  if (path.empty() || files::exists(path)) return path;
  const size_t slash = files::lastSeparator(path);
  const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // The current folder is listed as "." while prefix stays empty, so the result gains no "./".
  const std::string folder = prefix.empty() ? "." : prefix;
  const std::string name = path.substr(prefix.size());
  std::string best;
  // The smallest match wins, so the choice does not depend on the order of the listing. If the
  // listing fails, path is returned even when a match was already seen.
  if (!files::forEachName(folder, [&](const char* found) {
        if (::strcasecmp(found, name.c_str()) == 0 && files::isRegularFile(prefix + found) &&
            (best.empty() || best > found))
          best = found;
        return true;
      }))
    return path;
  return best.empty() ? path : prefix + best;
}

}  // namespace unrar
