#include "safe_output/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

namespace safe_output {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string_view> splitOnSeparators(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || isSeparator(s[i])) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool hasDrivePrefix(std::string_view s) {
  return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

void closeQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// mkdir -p for a path the caller chose; symbolic links in it are the
// caller's business.
bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string prefix;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    prefix = path.substr(0, next);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    pos = next + 1;
  }
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string temporaryName() {
  static std::atomic<unsigned> counter{0};
  struct timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  char name[64];
  std::snprintf(name, sizeof name, ".~unrar-%d-%u-%lx.tmp", static_cast<int>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long>(ts.tv_nsec));
  return name;
}

// Puts a finished temporary object in place of the final name. rename never
// follows a symbolic link sitting at the final name: it replaces the link.
int moveIntoPlace(int dir, const std::string& temp, const std::string& name) {
  if (::renameat(dir, temp.c_str(), dir, name.c_str()) == 0) return kOutputDone;
  ::unlinkat(dir, temp.c_str(), 0);
  return kOutputCannotCreate;
}

// Links followed while judging one link target; more is a loop, or an
// archive trying to wear the check out.
constexpr int kMaxLinksFollowed = 40;

enum class Found { Nothing, Folder, Link, Other };

// What is below the destination right now, looked at without following a
// final symbolic link. Paths are only asked for below real folders, so no
// link is followed on the way either.
class DestinationView {
 public:
  explicit DestinationView(const std::string& root)
      : dir_(::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~DestinationView() { closeQuietly(dir_); }
  DestinationView(const DestinationView&) = delete;
  DestinationView& operator=(const DestinationView&) = delete;

  Found look(const std::vector<std::string>& path) const {
    struct stat st{};
    if (dir_ < 0 || ::fstatat(dir_, joined(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Found::Nothing;
    if (S_ISDIR(st.st_mode)) return Found::Folder;
    if (S_ISLNK(st.st_mode)) return Found::Link;
    return Found::Other;
  }

  std::optional<std::string> linkTarget(const std::vector<std::string>& path) const {
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(dir_, joined(path).c_str(), text, sizeof text);
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) return std::nullopt;
    return std::string(text, static_cast<size_t>(n));
  }

 private:
  static std::string joined(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& part : path) out += (out.empty() ? "" : "/") + part;
    return out;
  }

  int dir_;
};

// Follows target from folder (real folders below the destination). ".."
// climbs only while the walk knows exactly where it is: after a link (which
// a later entry may replace) or a name that is no folder yet (a later entry
// may make it a link), it could land anywhere, so it is refused from there on.
bool resolvesInside(const DestinationView& view, std::vector<std::string> folder, std::string_view target,
                    int& linksLeft) {
  if (target.empty() || isSeparator(target.front()) || hasDrivePrefix(target)) return false;
  bool exact = true;
  for (std::string_view part : splitOnSeparators(target)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!exact || folder.empty()) return false;
      folder.pop_back();
      continue;
    }
    if (!exact) continue;
    folder.emplace_back(part);
    switch (view.look(folder)) {
      case Found::Folder:
        break;
      case Found::Link: {
        const std::optional<std::string> next = view.linkTarget(folder);
        folder.pop_back();
        if (linksLeft-- <= 0 || !next || !resolvesInside(view, folder, *next, linksLeft)) return false;
        exact = false;
        break;
      }
      case Found::Nothing:
      case Found::Other:
        exact = false;
        break;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> safeComponents(std::string_view name) {
  if (name.empty() || isSeparator(name.front()) || hasDrivePrefix(name)) return std::nullopt;
  std::vector<std::string> out;
  for (std::string_view part : splitOnSeparators(name)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    out.emplace_back(part);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool linkStaysInside(const std::string& root, const std::vector<std::string>& linkPath,
                     std::string_view target) {
  if (linkPath.empty()) return false;
  const DestinationView view(root);
  std::vector<std::string> folder(linkPath.begin(), linkPath.end() - 1);
  // The entry makes its own folders, as real folders, unless something else
  // stands in the way (then it fails anyway).
  for (size_t depth = 1; depth <= folder.size(); ++depth) {
    const std::vector<std::string> prefix(folder.begin(), folder.begin() + static_cast<long>(depth));
    const Found found = view.look(prefix);
    if (found == Found::Nothing) break;
    if (found != Found::Folder) return false;
  }
  int linksLeft = kMaxLinksFollowed;
  return resolvesInside(view, std::move(folder), target, linksLeft);
}

Destination::Destination(Destination&& other) noexcept : dir_(other.dir_), name_(std::move(other.name_)) {
  other.dir_ = -1;
}

Destination& Destination::operator=(Destination&& other) noexcept {
  if (this != &other) {
    closeQuietly(dir_);
    dir_ = other.dir_;
    name_ = std::move(other.name_);
    other.dir_ = -1;
  }
  return *this;
}

Destination::~Destination() { closeQuietly(dir_); }

int Destination::below(const std::string& root, const std::vector<std::string>& components,
                       Destination& out) {
  if (components.empty()) return kOutputCannotCreate;
  const std::string base = root.empty() ? "." : root;
  if (!makeFolders(base)) return kOutputCannotCreate;
  int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return kOutputCannotCreate;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    const char* part = components[i].c_str();
    int next = ::openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT) {
      if (::mkdirat(dir, part, 0777) != 0 && errno != EEXIST) {
        ::close(dir);
        return kOutputCannotCreate;
      }
      next = ::openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    ::close(dir);
    // ELOOP / ENOTDIR: a symbolic link or a file where a folder should be.
    if (next < 0) return kOutputCannotCreate;
    dir = next;
  }
  closeQuietly(out.dir_);
  out.dir_ = dir;
  out.name_ = components.back();
  return kOutputDone;
}

std::string parentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int Destination::exact(const std::string& path, Destination& out) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = parentFolder(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return kOutputCannotCreate;
  if (!makeFolders(folder)) return kOutputCannotCreate;
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return kOutputCannotCreate;
  closeQuietly(out.dir_);
  out.dir_ = dir;
  out.name_ = name;
  return kOutputDone;
}

PendingFile::~PendingFile() { discard(); }

int PendingFile::create(Destination& where) {
  discard();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporaryName();
    int fd = ::openat(where.dirFd(), temp.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      where_ = &where;
      fd_ = fd;
      temp_ = std::move(temp);
      return kOutputDone;
    }
    if (errno != EEXIST) break;
  }
  return kOutputCannotCreate;
}

int PendingFile::write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return kOutputCannotWrite;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return kOutputDone;
}

void PendingFile::reserve(uint64_t size) {
  if (fd_ < 0 || size == 0 || size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return;
  ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

int PendingFile::writeZeros(uint64_t count) {
  static const char zeros[65536] = {};
  while (count > 0) {
    const size_t n = count < sizeof zeros ? static_cast<size_t>(count) : sizeof zeros;
    if (int rc = write(zeros, n); rc != kOutputDone) return rc;
    count -= n;
  }
  return kOutputDone;
}

int PendingFile::commit(mode_t mode, bool hasTime, int64_t seconds, long nanoseconds) {
  ::fchmod(fd_, mode & 0777);
  if (hasTime) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    ::futimens(fd_, times);
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    discard();
    return kOutputCannotClose;
  }
  const int rc = moveIntoPlace(where_->dirFd(), temp_, where_->name());
  temp_.clear();
  where_ = nullptr;
  return rc;
}

void PendingFile::discard() {
  closeQuietly(fd_);
  if (where_ != nullptr && !temp_.empty()) ::unlinkat(where_->dirFd(), temp_.c_str(), 0);
  temp_.clear();
  where_ = nullptr;
}

// A folder that is already there is reported as a create error, as callers
// of this interface expect: they decide whether that matters.
int makeFolder(Destination& where, mode_t mode) {
  if (::mkdirat(where.dirFd(), where.name().c_str(), mode | 0700) == 0) return kOutputDone;
  return kOutputCannotCreate;
}

int makeSymlink(Destination& where, const std::string& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = temporaryName();
    if (::symlinkat(target.c_str(), where.dirFd(), temp.c_str()) == 0) {
      return moveIntoPlace(where.dirFd(), temp, where.name());
    }
    if (errno != EEXIST) break;
  }
  return kOutputCannotCreate;
}

int makeHardlink(Destination& where, int targetDir, const std::string& targetName) {
  struct stat st{};
  // Only regular files: a hard link to anything else is not something an
  // archive of ours needs, and a link to a symbolic link could point out.
  if (::fstatat(targetDir, targetName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return kOutputCannotCreate;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = temporaryName();
    if (::linkat(targetDir, targetName.c_str(), where.dirFd(), temp.c_str(), 0) == 0) {
      return moveIntoPlace(where.dirFd(), temp, where.name());
    }
    if (errno != EEXIST) break;
  }
  return kOutputCannotCreate;
}

mode_t currentUmask() {
  // /proc tells us without the set-and-restore dance of umask(2), which
  // would race with other threads creating files.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 022;
}

}  // namespace safe_output
