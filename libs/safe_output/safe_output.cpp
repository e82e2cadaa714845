#include "safe_output/safe_output.h"

#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>

#include "common/file_system.h"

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

std::string temporaryName() {
  static std::atomic<unsigned> counter{0};
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count() % 1000000000;
  char name[64];
  std::snprintf(name, sizeof name, ".~unrar-%d-%u-%lx.tmp", static_cast<int>(files::processId()),
                counter.fetch_add(1), static_cast<unsigned long>(nanoseconds));
  return name;
}

// Puts a finished temporary object in place of the final name. rename never
// follows a symbolic link sitting at the final name: it replaces the link.
int moveIntoPlace(const files::File& dir, const std::string& temp, const std::string& name) {
  if (files::renameChild(dir, temp, name)) return kOutputDone;
  files::removeChild(dir, temp);
  return kOutputCannotCreate;
}

// Links followed while judging one link target; more is a loop, or an
// archive trying to wear the check out.
constexpr int kMaxLinksFollowed = 40;

// What is below the destination right now, looked at without following a
// final symbolic link. Paths are only asked for below real folders, so no
// link is followed on the way either.
class DestinationView {
 public:
  explicit DestinationView(const std::string& root) : dir_(files::openFolder(root)) {}

  files::Kind look(const std::vector<std::string>& path) const { return files::childKind(dir_, joined(path)); }

  std::optional<std::string> linkTarget(const std::vector<std::string>& path) const {
    return files::childLinkTarget(dir_, joined(path));
  }

 private:
  static std::string joined(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& part : path) out += (out.empty() ? "" : "/") + part;
    return out;
  }

  files::File dir_;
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
      case files::Kind::Folder:
        break;
      case files::Kind::Link: {
        const std::optional<std::string> next = view.linkTarget(folder);
        folder.pop_back();
        if (linksLeft-- <= 0 || !next || !resolvesInside(view, folder, *next, linksLeft)) return false;
        exact = false;
        break;
      }
      case files::Kind::Missing:
      case files::Kind::Regular:
      case files::Kind::Other:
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
    // A name this system would store under another name (or as a device,
    // or as a stream of another file) is refused, not written elsewhere.
    if (!files::storableName(part)) return std::nullopt;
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
    const files::Kind found = view.look(prefix);
    if (found == files::Kind::Missing) break;
    if (found != files::Kind::Folder) return false;
  }
  int linksLeft = kMaxLinksFollowed;
  return resolvesInside(view, std::move(folder), target, linksLeft);
}

Destination::Destination(Destination&& other) noexcept = default;
Destination& Destination::operator=(Destination&& other) noexcept = default;
Destination::~Destination() = default;

files::Kind Destination::kind() const { return files::childKind(dir_, name_); }

int Destination::below(const std::string& root, const std::vector<std::string>& components,
                       Destination& out) {
  if (components.empty()) return kOutputCannotCreate;
  const std::string base = root.empty() ? "." : root;
  if (!files::makeFolders(base)) return kOutputCannotCreate;
  files::File dir = files::openFolder(base);
  if (!dir.isOpen()) return kOutputCannotCreate;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    const std::string& part = components[i];
    files::Outcome why = files::Outcome::Done;
    files::File next = files::openChildFolder(dir, part, &why);
    if (!next.isOpen() && why == files::Outcome::Missing) {
      const files::Outcome made = files::makeChildFolder(dir, part, 0777);
      if (made != files::Outcome::Done && made != files::Outcome::Exists) return kOutputCannotCreate;
      next = files::openChildFolder(dir, part);
    }
    // A symbolic link or a file where a folder should be.
    if (!next.isOpen()) return kOutputCannotCreate;
    dir = std::move(next);
  }
  out.dir_ = std::move(dir);
  out.name_ = components.back();
  return kOutputDone;
}

std::string parentFolder(const std::string& path) { return files::parentOf(path); }

int Destination::exact(const std::string& path, Destination& out) {
  const std::string folder = parentFolder(path);
  const std::string name = files::childNameOf(path);
  if (name.empty() || name == "." || name == "..") return kOutputCannotCreate;
  if (!files::makeFolders(folder)) return kOutputCannotCreate;
  files::File dir = files::openFolder(folder);
  if (!dir.isOpen()) return kOutputCannotCreate;
  out.dir_ = std::move(dir);
  out.name_ = name;
  return kOutputDone;
}

PendingFile::~PendingFile() { discard(); }

int PendingFile::create(Destination& where) {
  discard();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporaryName();
    files::Outcome why = files::Outcome::Done;
    files::File file = files::createChildFile(where.folder(), temp, 0600, &why);
    if (file.isOpen()) {
      where_ = &where;
      file_ = std::move(file);
      temp_ = std::move(temp);
      return kOutputDone;
    }
    if (why != files::Outcome::Exists) break;
  }
  return kOutputCannotCreate;
}

int PendingFile::write(const void* data, size_t size) {
  return files::writeAll(file_, data, size) ? kOutputDone : kOutputCannotWrite;
}

void PendingFile::reserve(uint64_t size) {
  if (file_.isOpen() && size != 0) files::reserveSpace(file_, size);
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
  files::setModeAndTime(file_, mode & 0777, hasTime, seconds, nanoseconds);
  if (!file_.close()) {
    discard();
    return kOutputCannotClose;
  }
  const int rc = moveIntoPlace(where_->folder(), temp_, where_->name());
  temp_.clear();
  where_ = nullptr;
  return rc;
}

void PendingFile::discard() {
  file_.close();
  if (where_ != nullptr && !temp_.empty()) files::removeChild(where_->folder(), temp_);
  temp_.clear();
  where_ = nullptr;
}

// A folder that is already there is reported as a create error, as callers
// of this interface expect: they decide whether that matters.
int makeFolder(Destination& where, mode_t mode) {
  if (files::makeChildFolder(where.folder(), where.name(), mode | 0700) == files::Outcome::Done) return kOutputDone;
  return kOutputCannotCreate;
}

int makeSymlink(Destination& where, const std::string& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = temporaryName();
    const files::Outcome made = files::makeChildSymlink(where.folder(), temp, target);
    if (made == files::Outcome::Done) return moveIntoPlace(where.folder(), temp, where.name());
    if (made != files::Outcome::Exists) break;
  }
  return kOutputCannotCreate;
}

int makeHardlink(Destination& where, const Destination& existing) {
  // Only regular files: a hard link to anything else is not something an
  // archive of ours needs, and a link to a symbolic link could point out.
  if (existing.kind() != files::Kind::Regular) return kOutputCannotCreate;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = temporaryName();
    const files::Outcome made = files::linkChild(existing.folder(), existing.name(), where.folder(), temp);
    if (made == files::Outcome::Done) return moveIntoPlace(where.folder(), temp, where.name());
    if (made != files::Outcome::Exists) break;
  }
  return kOutputCannotCreate;
}

mode_t currentUmask() { return static_cast<mode_t>(files::creationMask()); }

}  // namespace safe_output
