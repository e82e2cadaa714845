/*
 * Walks a release folder depth first and flattens it into a list of items, throwing at the first
 * entry an archive could not hold. ScanReleaseFolder checks the top folder and hands over to the
 * recursive Scan, which sorts each folder's entries, vets their type, name, size and readability,
 * and appends each one before going below it. The name check and AceStoredName look characters up
 * in the same code page 437 table, so a name that passed for ACE converts without a gap. The
 * conversion therefore has to come after a scan for ACE.
 */
#include "tools/ReleaseFolder.h"

#include "platform/SysUtils.h"
#include "common/cp437.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ACE header's sizes are 32 bits wide.
const uint64_t kAceMaxFileSize = 0xFFFFFFFFull;
// RAR and ACE headers hold a name's length in 16 bits; a stored name of
// this many bytes leaves room for the rest of the header.
const size_t kMaxStoredName = 60000;
// DOS times start in 1980.
const int kDosEpochYear = 1980;
// Year offset 0, month 1, day 1, midnight: 0x00210000. Month and day count from 1 in a DOS date,
// so plain 0 would be no valid date.
const uint32_t kDosEarliest = (0u << 25) | (1u << 21) | (1u << 16);
const char kArchiveSeparator = '\\';

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

const char* KindOf(mode_t Mode) {
  if (S_ISLNK(Mode)) return "a symbolic link";
  if (S_ISFIFO(Mode)) return "a FIFO";
  if (S_ISCHR(Mode) || S_ISBLK(Mode)) return "a device";
  if (S_ISSOCK(Mode)) return "a socket";
  return "neither a file nor a folder";
}

// The code points of UTF-8 text; false when it is no valid UTF-8.
bool DecodeUtf8(const std::string& S, std::u32string& Out) {
  for (size_t I = 0; I < S.size();) {
    const unsigned char C = static_cast<unsigned char>(S[I]);
    // The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three. A stray continuation byte
    // such as 0x80, or 0xF8 and above, gives 0 and is refused.
    size_t Len = C < 0x80 ? 1 : (C & 0xE0) == 0xC0 ? 2 : (C & 0xF0) == 0xE0 ? 3 : (C & 0xF8) == 0xF0 ? 4 : 0;
    if (Len == 0 || I + Len > S.size()) return false;
    char32_t Cp = Len == 1 ? C : Len == 2 ? C & 0x1Fu : Len == 3 ? C & 0x0Fu : C & 0x07u;
    for (size_t K = 1; K < Len; ++K) {
      const unsigned char Next = static_cast<unsigned char>(S[I + K]);
      if ((Next & 0xC0) != 0x80) return false;
      Cp = Cp << 6 | (Next & 0x3Fu);
    }
    static const char32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past Unicode's end. The bytes C0 AF would
    // decode to 0x2F, a slash, but two bytes must give at least 0x80.
    if (Cp < Least[Len] || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return false;
    Out.push_back(Cp);
    I += Len;
  }
  return true;
}

// Unicode to code page 437, for the printable characters above ASCII.
const std::map<char32_t, char>& Cp437Bytes() {
  static const std::map<char32_t, char> Table = [] {
    std::map<char32_t, char> T;
    for (unsigned B = 0x80; B <= 0xFF; ++B) T[cp437::toUnicode(static_cast<unsigned char>(B))] = static_cast<char>(B);
    return T;
  }();
  return Table;
}

// Why the archives cannot carry the name of one item, or nothing.
std::string NameProblem(const std::string& Component, TArchiveFormat Format) {
  std::u32string Points;
  if (!DecodeUtf8(Component, Points)) return "is not valid UTF-8";
  for (const char32_t C : Points) {
    if (C < 0x20 || C == 0x7F) return "holds a control character";
    if (C == static_cast<char32_t>(kArchiveSeparator)) return "holds a backslash, which the archives take for a folder separator";
    // ASCII is not looked up because the table holds only the upper half; AceStoredName copies it
    // unchanged.
    if (Format == TArchiveFormat::Ace && C >= 0x80 && Cp437Bytes().count(C) == 0)
      return "holds a character that ACE names (code page 437) cannot carry";
  }
  return "";
}

// Packs local time into the DOS layout, where seconds have five bits and are stored halved:
// 14:30:09 keeps 4 and reads back as 14:30:08. Times before 1980, or ones that cannot be
// converted, become the earliest date.
uint32_t DosTimeOf(time_t When) {
  struct tm Local {};
  if (!::localtime_r(&When, &Local) || Local.tm_year + 1900 < kDosEpochYear) return kDosEarliest;
  return static_cast<uint32_t>(Local.tm_year + 1900 - kDosEpochYear) << 25 |
         static_cast<uint32_t>(Local.tm_mon + 1) << 21 | static_cast<uint32_t>(Local.tm_mday) << 16 |
         static_cast<uint32_t>(Local.tm_hour) << 11 | static_cast<uint32_t>(Local.tm_min) << 5 |
         static_cast<uint32_t>(Local.tm_sec / 2);
}

void Scan(const std::string& Dir, const std::string& Prefix, TArchiveFormat Format, std::vector<TReleaseItem>& Out) {
  DIR* D = ::opendir(Dir.c_str());
  if (!D) throw Exception("Cannot read the folder " + Quoted(Dir) + ": " + std::strerror(errno) + ".");
  std::vector<std::string> Names;
  // readdir returns null both at the end and on failure, so only errno tells them apart. It is
  // cleared before the loop and saved before closedir can change it.
  errno = 0;
  while (const dirent* E = ::readdir(D)) {
    const std::string Name = E->d_name;
    if (Name != "." && Name != "..") Names.push_back(Name);
  }
  const int ReadError = errno;
  ::closedir(D);
  if (ReadError != 0) throw Exception("Cannot read the folder " + Quoted(Dir) + ": " + std::strerror(ReadError) + ".");
  std::sort(Names.begin(), Names.end());
  for (const std::string& Name : Names) {
    const std::string Path = Dir + "/" + Name;
    struct stat St {};
    // lstat reports a link itself, so it is refused below; stat would follow it, perhaps out of
    // the folder.
    if (::lstat(Path.c_str(), &St) != 0) throw Exception("Cannot read " + Quoted(Path) + ": " + std::strerror(errno) + ".");
    if (!S_ISREG(St.st_mode) && !S_ISDIR(St.st_mode))
      throw Exception(Quoted(Path) + " is " + KindOf(St.st_mode) +
                      "; a release holds only files and folders. Remove it, or put the file it stands for in its place.");
    const std::string Problem = NameProblem(Name, Format);
    if (!Problem.empty())
      throw Exception("The name of " + Quoted(Path) + " " + Problem + "; rename it to build the release.");
    TReleaseItem Item;
    Item.Name = Prefix + Name;
    Item.Path = Path;
    Item.Folder = S_ISDIR(St.st_mode);
    Item.Size = Item.Folder ? 0 : static_cast<uint64_t>(St.st_size);
    Item.Mode = static_cast<uint32_t>(St.st_mode & 07777);
    Item.DosTime = DosTimeOf(St.st_mtime);
    // Measures the whole relative path, not just the last component, since that is what gets
    // stored.
    if (Item.Name.size() > kMaxStoredName)
      throw Exception("The name of " + Quoted(Path) + " is longer than an archive can store; shorten it.");
    if (!Item.Folder && Format == TArchiveFormat::Ace && Item.Size > kAceMaxFileSize)
      throw Exception(Quoted(Path) + " is larger than an ACE archive can hold (4 GiB less one byte); build a RAR release (--type rar).");
    if (!Item.Folder && ::access(Path.c_str(), R_OK) != 0)
      throw Exception("Cannot read " + Quoted(Path) + ": " + std::strerror(errno) + ".");
    Out.push_back(Item);
    if (Item.Folder) Scan(Path, Item.Name + "/", Format, Out);
  }
}

}  // namespace

std::vector<TReleaseItem> ScanReleaseFolder(const std::string& Folder, TArchiveFormat Format) {
  struct stat St {};
  // Unlike the items inside, the given folder may itself be a link, so stat follows it.
  if (::stat(Folder.c_str(), &St) != 0) throw Exception("Cannot read the folder " + Quoted(Folder) + ": " + std::strerror(errno) + ".");
  if (!S_ISDIR(St.st_mode)) throw Exception(Quoted(Folder) + " is not a folder; build takes the folder that holds the release.");
  std::vector<TReleaseItem> Items;
  Scan(Folder, "", Format, Items);
  if (Items.empty()) throw Exception("The folder " + Quoted(Folder) + " is empty; there is nothing to install.");
  return Items;
}

// Example: "docs/é.txt" becomes "docs\", byte 0x82, ".txt". A character outside the table makes
// at() throw.
std::string AceStoredName(const std::string& Name) {
  std::u32string Points;
  DecodeUtf8(Name, Points);
  std::string Out;
  for (const char32_t C : Points) {
    if (C == '/')
      Out += kArchiveSeparator;
    else if (C < 0x80)
      Out += static_cast<char>(C);
    else
      Out += Cp437Bytes().at(C);
  }
  return Out;
}
