// The POSIX side of file_system.h: descriptors and the *at calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "common/file_system.h"

namespace files {
namespace {

// Takes the errno value of a call that has just failed, so callers must pass it before another
// call can change it. Codes such as ELOOP, ENOTDIR or EACCES all end as Failed.
Outcome outcomeOf(int error) {
  if (error == EEXIST) return Outcome::Exists;
  if (error == ENOENT) return Outcome::Missing;
  return Outcome::Failed;
}

}  // namespace

bool File::close() {
  if (handle_ == kNone) return true;
  const int result = ::close(handle_);
  // The handle is dropped even when close() fails: Linux has released the number by then, and a
  // second try could close a descriptor another thread was just given. Closing again is harmless
  // and returns true.
  handle_ = kNone;
  return result == 0;
}

File openRegularFile(const std::string& path, uint64_t* size) {
  // O_NONBLOCK makes open() return at once for a FIFO without a writer; the
  // regular file that passes is then read in the ordinary, blocking way.
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.isOpen()) return file;
  struct stat st{};
  const int flags = ::fcntl(file.native(), F_GETFL);
  // The checks run on the open descriptor, not the path, so they hold for the very file that will
  // be read even if the path is replaced meanwhile. Only O_NONBLOCK is cleared; the other status
  // flags stay.
  if (::fstat(file.native(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || flags < 0 ||
      ::fcntl(file.native(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return File();
  }
  if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
  return file;
}

// Reads without moving the descriptor's position. Short reads are continued, so a result below
// size means the end was reached: 20 bytes asked at offset 90 of a 100-byte file gives 10, then 0,
// and returns 10. An error gives -1 even after some bytes arrived.
int64_t readAt(NativeHandle file, uint64_t offset, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(file, static_cast<char*>(buffer) + done, size - done,
                              static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// One successful read() from the current position, so it may return fewer bytes than asked before
// the end; 0 means end of file for a nonzero size. Only interruption by a signal is retried.
int64_t readNext(const File& file, void* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(file.native(), buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

int64_t seek(const File& file, int64_t offset, From from) {
  const int whence = from == From::Start ? SEEK_SET : from == From::Current ? SEEK_CUR : SEEK_END;
  return ::lseek(file.native(), static_cast<off_t>(offset), whence);
}

std::optional<uint64_t> sizeOf(NativeHandle file) {
  struct stat st{};
  if (::fstat(file, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// stat() follows links, so a symbolic link whose target is gone counts as not existing.
bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A length of 0 means up to the end of the file. This is only a hint, so its result is ignored.
void adviseSequential(const File& file) { ::posix_fadvise(file.native(), 0, 0, POSIX_FADV_SEQUENTIAL); }

bool writeAll(const File& file, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(file.native(), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write() may take only part of the data; the loop goes on with the rest. On failure some
    // bytes may already be in the file, and errno still tells why.
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Best effort: a file system that cannot preallocate is no error. FALLOC_FL_KEEP_SIZE leaves the
// visible length alone, so the file grows only as data is written.
void reserveSpace(const File& file, uint64_t size) {
  // off_t is signed; a larger value would turn negative in the cast below.
  if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return;
  ::fallocate(file.native(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

// fchmod() is not subject to the umask, unlike the mode given at creation, and the 0777 mask drops
// the setuid, setgid and sticky bits. Call this after the last write, since a later one would
// renew the modification time.
void setModeAndTime(const File& file, unsigned mode, bool hasTime, int64_t seconds, long nanoseconds) {
  ::fchmod(file.native(), static_cast<mode_t>(mode & 0777));
  if (hasTime) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = nanoseconds;
    // futimens() takes the access time first and the modification time second; both get the same
    // value.
    times[1] = times[0];
    ::futimens(file.native(), times);
  }
}

// A symbolic link at the end of path is followed here, while openChildFolder refuses one.
File openFolder(const std::string& path) {
  return File(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  size_t pos = 0;
  // Makes each prefix in turn: "a/b" gives "a", then "a/b", and pos becomes 4, past the size of 3.
  // For "/a" the first prefix is empty and is skipped.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    const std::string prefix = path.substr(0, next);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    pos = next + 1;
  }
  struct stat st{};
  // EEXIST above also covers a plain file of that name, so the whole path must still prove to be a
  // folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at the entry itself, so a link is reported as Link whatever it points to. Any failure of
// the lookup counts as Missing.
Kind childKind(const File& folder, const std::string& name) {
  struct stat st{};
  if (!folder.isOpen() || ::fstatat(folder.native(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Kind::Missing;
  }
  if (S_ISREG(st.st_mode)) return Kind::Regular;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return Kind::Other;
}

File openChildFolder(const File& folder, const std::string& name, Outcome* why) {
  // ELOOP / ENOTDIR: a symbolic link or a file where a folder should be.
  File child(::openat(folder.native(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (why != nullptr) *why = child.isOpen() ? Outcome::Done : outcomeOf(errno);
  return child;
}

Outcome makeChildFolder(const File& folder, const std::string& name, unsigned mode) {
  // The process umask still takes bits away from mode here.
  if (::mkdirat(folder.native(), name.c_str(), static_cast<mode_t>(mode)) == 0) return Outcome::Done;
  return outcomeOf(errno);
}

File createChildFile(const File& folder, const std::string& name, unsigned mode, Outcome* why) {
  // O_EXCL makes the call fail if the name is taken at all, even by a dangling link, so an
  // existing file is never opened or overwritten.
  File file(::openat(folder.native(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode)));
  if (why != nullptr) *why = file.isOpen() ? Outcome::Done : outcomeOf(errno);
  return file;
}

// An existing file called to is replaced in one step; other processes see either the old file or
// the new one.
bool renameChild(const File& folder, const std::string& from, const std::string& to) {
  return ::renameat(folder.native(), from.c_str(), folder.native(), to.c_str()) == 0;
}

bool removeChild(const File& folder, const std::string& name) {
  // With flags 0 a folder is not removed, and a symbolic link is removed itself, not its target.
  return ::unlinkat(folder.native(), name.c_str(), 0) == 0;
}

Outcome makeChildSymlink(const File& folder, const std::string& name, const std::string& target) {
  if (::symlinkat(target.c_str(), folder.native(), name.c_str()) == 0) return Outcome::Done;
  return outcomeOf(errno);
}

std::optional<std::string> childLinkTarget(const File& folder, const std::string& name) {
  char text[PATH_MAX];
  const ssize_t n = ::readlinkat(folder.native(), name.c_str(), text, sizeof text);
  // readlinkat() cuts a long target silently and adds no terminating zero. A completely filled
  // buffer may therefore be a cut one and is refused.
  if (n < 0 || static_cast<size_t>(n) >= sizeof text) return std::nullopt;
  return std::string(text, static_cast<size_t>(n));
}

Outcome linkChild(const File& fromFolder, const std::string& fromName, const File& toFolder,
                  const std::string& toName) {
  // With flags 0 a symbolic link at fromName is linked as itself, not followed. Folders on
  // different file systems give Failed.
  if (::linkat(fromFolder.native(), fromName.c_str(), toFolder.native(), toName.c_str(), 0) == 0) {
    return Outcome::Done;
  }
  return outcomeOf(errno);
}

size_t lastSeparator(const std::string& path) { return path.find_last_of('/'); }

std::string childNameOf(const std::string& path) {
  const size_t slash = lastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "a/b" gives "a", "/a" gives "/" and "a" gives ".", so the result is never empty and can be
// opened as a folder.
std::string parentOf(const std::string& path) {
  const size_t slash = lastSeparator(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool storableName(std::string_view) { return true; }

unsigned creationMask() {
  // /proc tells us without the set-and-restore dance of umask(2), which
  // would race with other threads creating files.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // strtoul() skips the tab after the six characters of the label and reads octal: "0022" gives
    // 18, which is 022.
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

namespace detail {
bool listNames(const std::string& folder, bool (*visit)(void* context, const char* name), void* context) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* e = ::readdir(dir)) {
    // A false from visit ends the listing early but is still a success. The entries "." and ".."
    // are passed on too, and the name may be overwritten by the next readdir().
    if (!visit(context, e->d_name)) break;
  }
  ::closedir(dir);
  return true;
}
}  // namespace detail

}  // namespace files
