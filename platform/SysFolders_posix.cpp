/*
 * Answers the folder questions from environment variables, the password database and statvfs,
 * looked up afresh on each call. TSystemFolders passes its temporary-folder questions on to
 * GetTempPath and GetTempCandidates, while its shell folders come from XdgUserDir or
 * XDG_DATA_HOME. HomeDir is the base for the defaults of both.
 */
#include "platform/SysFolders.h"

#include "platform/FileUtils.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// An unset variable and one set to nothing both give empty text, so callers need only one test.
std::string Env(const char* Name) {
  const char* V = std::getenv(Name);
  return V ? V : "";
}

std::string HomeDir() {
  std::string Home = Env("HOME");
  if (Home.empty())
    if (const passwd* Pw = ::getpwuid(::getuid())) Home = Pw->pw_dir;
  return Home;
}

bool UsableTempFolder(const std::string& Path) {
  if (Path.empty() || !DirectoryExists(Path)) return false;
  struct statvfs Fs;
  // A folder whose mount flags cannot be read counts as unusable, just like one mounted noexec.
  return ::statvfs(Path.c_str(), &Fs) == 0 && !(Fs.f_flag & ST_NOEXEC);
}

// Reads XDG_<Key>_DIR from the user's user-dirs.dirs ("$HOME/Desktop" style).
std::string XdgUserDir(const std::string& Key, const std::string& Fallback) {
  std::string Config = Env("XDG_CONFIG_HOME");
  if (Config.empty()) Config = HomeDir() + "/.config";
  std::ifstream In(Config + "/user-dirs.dirs");
  const std::string Prefix = "XDG_" + Key + "_DIR=";
  std::string Line;
  while (std::getline(In, Line)) {
    // The name must start the line, so an entry commented out with '#' is skipped.
    if (Line.rfind(Prefix, 0) != 0) continue;
    std::string V = Line.substr(Prefix.size());
    if (V.size() >= 2 && V.front() == '"' && V.back() == '"') V = V.substr(1, V.size() - 2);
    // With HOME=/home/u, the value "$HOME/Desktop" has lost its quotes by now and becomes
    // /home/u/Desktop. A value that is still not absolute is passed over and the search goes on.
    if (V.rfind("$HOME", 0) == 0) V = HomeDir() + V.substr(5);
    if (!V.empty() && V.front() == '/') return V;
  }
  return HomeDir() + "/" + Fallback;
}

}  // namespace

std::vector<std::string> GetTempCandidates() {
  std::string Cache = Env("XDG_CACHE_HOME");
  if (Cache.empty() || Cache.front() != '/') Cache = HomeDir() + "/.cache";
  std::vector<std::string> Found;
  for (const std::string& Candidate :
       {Env("XDG_RUNTIME_DIR"), Env("TMPDIR"), std::string("/tmp"), std::string("/var/tmp"), Cache}) {
    const std::string Folder = IncludeTrailingPathDelimiter(Candidate);
    // Candidate is tested rather than Folder, so an unset variable is still seen as empty.
    // Duplicates are compared with the delimiter added: TMPDIR=/tmp yields one "/tmp/", at
    // TMPDIR's place in the order.
    if (UsableTempFolder(Candidate) && std::find(Found.begin(), Found.end(), Folder) == Found.end())
      Found.push_back(Folder);
  }
  return Found;
}

std::string GetTempPath() {
  const std::vector<std::string> Candidates = GetTempCandidates();
  return Candidates.empty() ? "/tmp/" : Candidates.front();
}

std::optional<int64_t> TFolderProvider::FreeSpace(const std::string& Folder) const {
  struct statvfs Fs;
  if (::statvfs(Folder.c_str(), &Fs) != 0) return std::nullopt;
  // Both factors are widened first, as 2,000,000 blocks of 4096 bytes already exceed 32 bits.
  // f_bavail leaves out the blocks reserved for root.
  return static_cast<int64_t>(Fs.f_bavail) * static_cast<int64_t>(Fs.f_frsize);
}

std::string TSystemFolders::TempPath() const { return GetTempPath(); }
std::vector<std::string> TSystemFolders::TempCandidates() const { return GetTempCandidates(); }
std::string TSystemFolders::WindowsDir() const { return "/usr/share"; }
std::string TSystemFolders::SystemDir() const { return "/usr/lib"; }
std::string TSystemFolders::ProgramFilesDir() const { return "/opt"; }

std::optional<std::string> TSystemFolders::ShellFolder(const std::string& ValueName) const {
  if (ValueName == "Desktop") return XdgUserDir("DESKTOP", "Desktop");
  if (ValueName == "Personal") return XdgUserDir("DOCUMENTS", "Documents");
  if (ValueName == "My Pictures") return XdgUserDir("PICTURES", "Pictures");
  if (ValueName == "AppData") {
    const std::string Data = Env("XDG_DATA_HOME");
    return Data.empty() || Data.front() != '/' ? HomeDir() + "/.local/share" : Data;
  }
  // An unknown name gives empty text, not a missing value.
  return std::string();
}

const TFolderProvider& SystemFolders() {
  static const TSystemFolders Instance;
  return Instance;
}
