#include "rar/archive_handle.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>

#include "common/crc32.h"
#include "rar/volume_names.h"
#include "safe_output/safe_output.h"

namespace unrar {

// The safe writer's results are handed to the caller as they are.
static_assert(safe_output::kOutputDone == RAR_SUCCESS);
static_assert(safe_output::kOutputCannotCreate == RAR_ECREATE);
static_assert(safe_output::kOutputCannotClose == RAR_ECLOSE);
static_assert(safe_output::kOutputCannotWrite == RAR_EWRITE);

namespace {

// One read from a volume. Big enough that syscalls and callbacks do not
// dominate, small enough to keep memory flat (and small archives quick).
constexpr size_t kReadBufferSize = 64 << 10;
// The error numbers libarchive records for failures of its own; archive.h
// names them without values, and on this platform they are these.
constexpr int kArchiveErrnoFileFormat = EILSEQ;
constexpr int kArchiveErrnoProgrammer = EINVAL;
constexpr int kArchiveErrnoMisc = -1;
// Far more than any real set; it only bounds the search for names.
constexpr size_t kMaxVolumes = 10000;

bool fileExists(const std::string& path) { return files::isRegularFile(path); }

// Copies into a fixed record field, cutting at a UTF-8 character boundary.
void copyField(char* field, size_t fieldSize, const std::string& value) {
  size_t n = std::min(value.size(), fieldSize - 1);
  if (n < value.size()) {
    while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, value.data(), n);
  std::memset(field + n, 0, fieldSize - n);
}

// Opens a volume for reading; a folder or a device is no volume.
files::File openVolumeFile(const std::string& path) {
  files::File file = files::openRegularFile(path);
  if (file.isOpen()) files::adviseSequential(file);
  return file;
}

}  // namespace

ArchiveHandle::~ArchiveHandle() {
  endSession();
  for (Volume& v : volumes_) v.file.close();
}

std::unique_ptr<ArchiveHandle> ArchiveHandle::open(RAROpenArchiveData* data, int* result) {
  data->CmtSize = 0;
  data->CmtState = RAR_CMT_NONE;
  if (data->CmtBuf != nullptr && data->CmtBufSize > 0) data->CmtBuf[0] = '\0';
  if (data->ArcName == nullptr || data->ArcName[0] == '\0') {
    *result = RAR_EOPEN;
    return nullptr;
  }

  std::unique_ptr<ArchiveHandle> h(new ArchiveHandle());
  h->umask_ = safe_output::currentUmask();
  h->buffer_.reset(new unsigned char[kReadBufferSize]);

  Volume first;
  first.path = data->ArcName;
  first.file = openVolumeFile(first.path);
  if (!first.file.isOpen()) {
    *result = RAR_EOPEN;
    return nullptr;
  }
  switch (parseVolume(first.file.native(), first.info)) {
    case ParseResult::Ok:
      break;
    case ParseResult::NotRar:
    case ParseResult::Truncated:
      *result = RAR_BAD_ARCHIVE;
      return nullptr;
    case ParseResult::ReadError:
      *result = RAR_EREAD;
      return nullptr;
  }
  if (first.info.laterVolume && !h->openFirstVolumeInstead(first)) {
    *result = RAR_EOPEN;
    return nullptr;
  }
  first.parsed = true;
  h->volumes_.push_back(std::move(first));
  h->discoverVolumes();

  // The comment lives in the first volume.
  const Comment& comment = h->volumes_[0].info.comment;
  if (comment.present && data->CmtBuf != nullptr && data->CmtBufSize > 0) {
    if (!comment.readable) {
      data->CmtState = RAR_UNKNOWN_FORMAT;
    } else if (!comment.crcOk) {
      data->CmtState = RAR_BAD_DATA;
    } else {
      const size_t room = data->CmtBufSize - 1;
      const size_t n = std::min(comment.text.size(), room);
      std::memcpy(data->CmtBuf, comment.text.data(), n);
      data->CmtBuf[n] = '\0';
      data->CmtSize = static_cast<uint32_t>(n);
      data->CmtState = n < comment.text.size() ? uint32_t{RAR_SMALL_BUF} : uint32_t{RAR_CMT_READ};
    }
  }

  if (h->volumes_[0].info.headersEncrypted) {
    // Nothing to hand to libarchive: every header read will say why.
    h->sticky_ = RAR_ENCRYPTED;
    *result = RAR_SUCCESS;
    return h;
  }
  if (int rc = h->startSession(0, true); rc != RAR_SUCCESS) {
    *result = rc;
    return nullptr;
  }
  *result = RAR_SUCCESS;
  return h;
}

// A later volume holds only the set's tail: the set is read from its first
// volume when that lies beside it under the scheme's name, as what the
// given volume belongs to, else not at all.
bool ArchiveHandle::openFirstVolumeInstead(Volume& given) {
  const std::string path = findVolumeIgnoringCase(placeInSet(given.path, given.info.newNumbering).first);
  if (path == given.path) return false;
  Volume first;
  first.path = path;
  first.file = openVolumeFile(path);
  if (!first.file.isOpen()) return false;
  if (parseVolume(first.file.native(), first.info) != ParseResult::Ok || first.info.format != given.info.format ||
      !first.info.isVolume || first.info.laterVolume)
    return false;
  given = std::move(first);
  return true;
}

// Lists the volumes of the set: every name that exists, following the
// scheme, until a volume says it is the last one. A missing volume stays in
// the list as long as a later one exists, so that asking for it can happen
// at the moment it is needed.
void ArchiveHandle::discoverVolumes() {
  if (!volumes_[0].info.isVolume) return;
  multiVolume_ = true;
  const Format format = volumes_[0].info.format;
  const VolumeNames names(volumes_[0].path, volumes_[0].info.newNumbering);
  for (size_t i = 0; i + 1 < kMaxVolumes; ++i) {
    const std::string next = findVolumeIgnoringCase(names.name(i + 1));
    if (next.empty()) break;
    bool more = false;
    if (volumes_[i].parsed) {
      const VolumeInfo& info = volumes_[i].info;
      if (info.more == MoreVolumes::Unknown) {
        more = (!info.pieces.empty() && info.pieces.back().splitAfter) || fileExists(next);
      } else {
        more = info.more == MoreVolumes::Yes;
      }
    } else {
      more = fileExists(next);
    }
    if (!more) break;

    Volume v;
    v.path = next;
    if (const files::File file = openVolumeFile(next); file.isOpen()) {
      v.parsed = parseVolume(file.native(), v.info) == ParseResult::Ok && v.info.format == format;
    }
    volumes_.push_back(std::move(v));
  }
}

int ArchiveHandle::startSession(size_t firstVolume, bool initial) {
  endSession();
  reader_ = archive_read_new();
  if (reader_ == nullptr) return RAR_NO_MEMORY;
  if (volumes_[0].info.format == Format::Rar5) {
    archive_read_support_format_rar5(reader_);
  } else {
    archive_read_support_format_rar(reader_);
#if defined(_WIN32)
    // A RAR 4 name without its UTF-16 form is read as UTF-8, as on Linux
    // (where the bytes pass as they are); libarchive would take Windows'
    // code page for it.
    archive_read_set_format_option(reader_, "rar", "hdrcharset", "UTF-8");
#endif
  }
  archive_read_set_open_callback(reader_, &ArchiveHandle::onOpen);
  archive_read_set_read_callback(reader_, &ArchiveHandle::onRead);
  archive_read_set_skip_callback(reader_, &ArchiveHandle::onSkip);
  archive_read_set_seek_callback(reader_, &ArchiveHandle::onSeek);
  archive_read_set_close_callback(reader_, &ArchiveHandle::onClose);
  archive_read_set_switch_callback(reader_, &ArchiveHandle::onSwitch);
  for (size_t v = firstVolume; v < volumes_.size(); ++v) {
    nodes_.push_back(std::make_unique<Node>(Node{this, v}));
    if (archive_read_append_callback_data(reader_, nodes_.back().get()) != ARCHIVE_OK) return RAR_NO_MEMORY;
  }
  // The first volume is opened by the caller's request; any later session
  // start is a change of volume the callback must hear about.
  notifyOnOpen_ = !initial;
  if (archive_read_open1(reader_) != ARCHIVE_OK) {
    if (volumeError_ != 0) return volumeError_;
    return initial ? RAR_BAD_ARCHIVE : failureFromArchive(nullptr);
  }
  return RAR_SUCCESS;
}

void ArchiveHandle::endSession() {
  if (reader_ != nullptr) archive_read_free(reader_);
  reader_ = nullptr;
  entry_ = nullptr;
  entryPending_ = false;
  nodes_.clear();
}

int ArchiveHandle::callVolumeFn(std::string& path, int mode) {
  std::vector<char> buffer(std::max<size_t>(RAR_VOL_NAME_BUFFER, path.size() + 1), '\0');
  std::memcpy(buffer.data(), path.c_str(), path.size() + 1);
  const int answer = volumeFn_(buffer.data(), mode);
  path.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return answer;
}

bool ArchiveHandle::enterVolume(size_t index, bool notify) {
  Volume& v = volumes_[index];
  if (v.file.isOpen()) {
    files::seek(v.file, 0, files::From::Start);
  } else {
    v.file = openVolumeFile(v.path);
  }
  if (!v.file.isOpen()) {
    // Exactly one question per missing volume: whatever the answer, the
    // volume either opens now or the run ends.
    if (volumeFn_ == nullptr) {
      volumeError_ = RAR_EOPEN;
      return false;
    }
    std::string asked = v.path;
    if (callVolumeFn(asked, RAR_VOL_ASK) <= 0) {
      volumeError_ = RAR_CANCELLED;
      return false;
    }
    v.file = openVolumeFile(asked);
    if (!v.file.isOpen()) {
      volumeError_ = RAR_EOPEN;
      return false;
    }
    v.path = asked;
    VolumeInfo info;
    v.parsed = parseVolume(v.file.native(), info) == ParseResult::Ok;
    if (v.parsed) v.info = std::move(info);
    entriesStale_ = true;
  }
  current_ = index;
  if (notify && volumeFn_ != nullptr) {
    std::string name = v.path;
    if (callVolumeFn(name, RAR_VOL_NOTIFY) <= 0) {
      volumeError_ = RAR_CANCELLED;
      leaveVolume(index);
      return false;
    }
  }
  return true;
}

void ArchiveHandle::leaveVolume(size_t index) {
  volumes_[index].file.close();
}

int ArchiveHandle::onOpen(archive*, void* data) {
  Node* node = static_cast<Node*>(data);
  ArchiveHandle* self = node->owner;
  return self->enterVolume(node->volume, self->notifyOnOpen_) ? ARCHIVE_OK : ARCHIVE_FATAL;
}

ssize_t ArchiveHandle::onRead(archive* a, void* data, const void** buffer) {
  Node* node = static_cast<Node*>(data);
  ArchiveHandle* self = node->owner;
  const files::File& file = self->volumes_[node->volume].file;
  *buffer = self->buffer_.get();
  const int64_t n = files::readNext(file, self->buffer_.get(), kReadBufferSize);
  if (n == 0 && node->volume + 1 == self->volumes_.size()) self->inputEnded_ = true;
  if (n >= 0) return static_cast<ssize_t>(n);
  archive_set_error(a, errno, "I/O error reading volume");
  return -1;
}

int64_t ArchiveHandle::onSkip(archive*, void* data, int64_t request) {
  Node* node = static_cast<Node*>(data);
  const files::File& file = node->owner->volumes_[node->volume].file;
  const int64_t here = files::seek(file, 0, files::From::Current);
  const std::optional<uint64_t> size = files::sizeOf(file);
  if (here < 0 || !size) return 0;
  // Never skip past the end: the rest of a skip must come from the next
  // volume, which libarchive reaches by reading.
  const int64_t room = std::max<int64_t>(0, static_cast<int64_t>(*size) - here);
  const int64_t step = std::min(request, room);
  if (step <= 0 || files::seek(file, step, files::From::Current) < 0) return 0;
  return step;
}

int64_t ArchiveHandle::onSeek(archive*, void* data, int64_t offset, int whence) {
  Node* node = static_cast<Node*>(data);
  const files::From from = whence == SEEK_SET ? files::From::Start : whence == SEEK_CUR ? files::From::Current : files::From::End;
  const int64_t pos = files::seek(node->owner->volumes_[node->volume].file, offset, from);
  return pos < 0 ? ARCHIVE_FATAL : pos;
}

int ArchiveHandle::onClose(archive*, void* data) {
  Node* node = static_cast<Node*>(data);
  node->owner->leaveVolume(node->volume);
  return ARCHIVE_OK;
}

int ArchiveHandle::onSwitch(archive*, void* from, void* to) {
  Node* oldNode = static_cast<Node*>(from);
  Node* newNode = static_cast<Node*>(to);
  ArchiveHandle* self = newNode->owner;
  if (oldNode != nullptr) self->leaveVolume(oldNode->volume);
  return self->enterVolume(newNode->volume, true) ? ARCHIVE_OK : ARCHIVE_FATAL;
}

// Maps the reason libarchive gave up to one of our codes, by the error
// number it recorded, the entry's encryption flags and whether the input
// had run out, never by the wording of its messages.
// A failed volume change wins: libarchive only sees an early end of data.
// Entry is what libarchive was reading (the header it failed to fill, or
// the entry whose data it failed to give), or none.
int ArchiveHandle::failureFromArchive(archive_entry* entry) {
  if (volumeError_ != 0) return volumeError_;
  if (reader_ == nullptr) return RAR_BAD_DATA;
  if (entry != nullptr &&
      (archive_entry_is_data_encrypted(entry) == 1 || archive_entry_is_metadata_encrypted(entry) == 1)) {
    return RAR_ENCRYPTED;
  }
  switch (archive_errno(reader_)) {
    case ENOMEM:
      return RAR_NO_MEMORY;
    case 0:
    case kArchiveErrnoFileFormat:
    case kArchiveErrnoProgrammer:
    case kArchiveErrnoMisc:
      // libarchive's own verdict: the data makes no sense to it. When the
      // last volume had run out under it, the archive was cut short.
      return inputEnded_ ? RAR_EREAD : RAR_BAD_DATA;
    default:
      // A system error number: our read callback failed on a volume.
      return RAR_EREAD;
  }
}

void ArchiveHandle::refreshEntries() {
  if (!entriesStale_) return;
  std::vector<const VolumeInfo*> infos;
  for (const Volume& v : volumes_) infos.push_back(v.parsed ? &v.info : nullptr);
  mergePieces(infos, entries_);
  entriesStale_ = false;
}

// libarchive's entries and our walk's come in the same order, one for one.
// An entry that is not our next one has no header we can trust: a name
// with a NUL byte (libarchive cuts it there), headers our walk found
// damaged, or anything else the two readers see differently. An empty name
// is libarchive dropping a non-ASCII RAR 4 name it cannot convert to the
// current locale (any such name under "C"): ours is the same entry.
const EntryInfo* ArchiveHandle::matchEntry(const std::string& name) {
  refreshEntries();
  entryIndex_ = SIZE_MAX;
  if (nextEntry_ >= entries_.size()) return nullptr;
  const EntryInfo& next = entries_[nextEntry_];
  if ((!name.empty() && next.first.name != name) || next.first.name.find('\0') != std::string::npos) {
    return nullptr;
  }
  entryIndex_ = nextEntry_++;
  return &next;
}

const EntryInfo* ArchiveHandle::currentEntry() {
  refreshEntries();
  if (entryIndex_ >= entries_.size() || entries_[entryIndex_].first.name != entryName_) return nullptr;
  return &entries_[entryIndex_];
}

int ArchiveHandle::readHeader(RARHeaderData* header) {
  if (sticky_ != 0) return sticky_;
  if (reader_ == nullptr) return sticky_ = RAR_BAD_DATA;
  entryPending_ = false;
  archive_entry* e = nullptr;
  for (;;) {
    const int r = archive_read_next_header(reader_, &e);
    if (volumeError_ != 0) return sticky_ = volumeError_;
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) break;
    if (r == ARCHIVE_EOF) {
      if (volumeError_ != 0) return sticky_ = volumeError_;
      // libarchive stops at the end block of a volume that ends on an entry
      // boundary; the later volumes still hold entries.
      if (multiVolume_ && current_ + 1 < volumes_.size()) {
        if (int rc = startSession(current_ + 1, false); rc != RAR_SUCCESS) return sticky_ = rc;
        continue;
      }
      // Entries our walk found that libarchive never returned (it took a
      // second entry of the same name for a continuation of the first).
      refreshEntries();
      if (nextEntry_ < entries_.size()) return sticky_ = RAR_BAD_DATA;
      return RAR_END_ARCHIVE;
    }
    // FAILED as well as FATAL: going on after a failed header is how bsdtar
    // ends up looping over one of the test archives forever.
    return sticky_ = failureFromArchive(e);
  }

  entry_ = e;
  entryPending_ = true;
#if defined(_WIN32)
  // libarchive there keeps a name it has as UTF-16 in the system code page
  // for its 8-bit forms (UTF-8 ones came out as mojibake): taken wide.
  const std::string wideName = files::utf8FromWide(archive_entry_pathname_w(e));
  const char* name = wideName.c_str();
#else
  const char* name = archive_entry_pathname_utf8(e);
  if (name == nullptr) name = archive_entry_pathname(e);
#endif
  entryName_ = normalizeEntryName(name == nullptr ? std::string() : std::string(name));
  const EntryInfo* info = matchEntry(entryName_);
  if (info != nullptr) entryName_ = info->first.name;
  entrySuspect_ = info == nullptr;

  const bool directory = archive_entry_filetype(e) == AE_IFDIR || (info != nullptr && info->first.directory);
  const bool encrypted = (info != nullptr && info->encrypted) || archive_entry_is_data_encrypted(e) == 1;
  entryFlags_ = info != nullptr ? info->first.flags : 0;
  if (directory) entryFlags_ |= RAR_HDR_DIRECTORY;
  if (encrypted) entryFlags_ |= RAR_HDR_PASSWORD;
  entrySizeKnown_ = archive_entry_size_is_set(e) != 0;
  entrySize_ = entrySizeKnown_ ? static_cast<uint64_t>(archive_entry_size(e)) : 0;

  if (header == nullptr) return RAR_SUCCESS;
  // The caller owns the entry-comment buffer fields; everything else is ours.
  char* cmtBuf = header->CmtBuf;
  const uint32_t cmtBufSize = header->CmtBufSize;
  std::memset(header, 0, sizeof *header);
  header->CmtBuf = cmtBuf;
  header->CmtBufSize = cmtBufSize;
  copyField(header->ArcName, sizeof header->ArcName, volumes_[current_].path);
  copyField(header->FileName, sizeof header->FileName, entryName_);
  header->Flags = entryFlags_;
  if (info != nullptr) {
    header->PackSize = static_cast<uint32_t>(info->packTotal);
    header->UnpSize = static_cast<uint32_t>(info->first.unpSize);
    header->HostOS = info->first.hostOs;
    header->FileCRC = info->crcKnown ? info->crc : info->first.crc;
    header->FileTime = info->first.dosTime;
    header->UnpVer = info->first.unpVer;
    header->Method = info->first.method;
    header->FileAttr = info->first.attr;
  } else {
    header->UnpSize = static_cast<uint32_t>(entrySize_);
    header->HostOS = RAR_HOST_UNIX;
    header->FileAttr = archive_entry_mode(e);
  }
  if (header->FileTime == 0 && archive_entry_mtime_is_set(e)) {
    header->FileTime = dosTimeFromUnix(archive_entry_mtime(e));
  }
  return RAR_SUCCESS;
}

int ArchiveHandle::processFile(int operation, const char* destPath, const char* destName) {
  if (sticky_ != 0) return sticky_;
  if (!entryPending_ || entry_ == nullptr) return RAR_BAD_CALL;
  switch (operation) {
    case RAR_SKIP: {
      entryPending_ = false;
      const int r = archive_read_data_skip(reader_);
      if (volumeError_ != 0) return sticky_ = volumeError_;
      if (r == ARCHIVE_OK || r == ARCHIVE_WARN || r == ARCHIVE_EOF) return RAR_SUCCESS;
      return sticky_ = failureFromArchive(entry_);
    }
    case RAR_TEST:
    case RAR_EXTRACT:
      entryPending_ = false;
      return extractData(operation, destPath, destName);
    default:
      return RAR_BAD_CALL;
  }
}

int ArchiveHandle::extractData(int operation, const char* destPath, const char* destName) {
  if (entrySuspect_) return RAR_BAD_DATA;
  // No decryption here (libarchive is built without a crypto library), and
  // its RAR 5 reader would hand out the encrypted bytes as if they were the
  // file.
  if ((entryFlags_ & RAR_HDR_PASSWORD) != 0) return RAR_ENCRYPTED;

  const bool extract = operation == RAR_EXTRACT;
  const bool directory = (entryFlags_ & RAR_HDR_DIRECTORY) == RAR_HDR_DIRECTORY;
  const char* linkTarget = archive_entry_symlink_utf8(entry_);
  if (linkTarget == nullptr) linkTarget = archive_entry_symlink(entry_);
  const char* hardTarget = archive_entry_hardlink_utf8(entry_);
  if (hardTarget == nullptr) hardTarget = archive_entry_hardlink(entry_);
  const bool symlink = !directory && (archive_entry_filetype(entry_) == AE_IFLNK || linkTarget != nullptr);
  const bool hardlink = !directory && !symlink && hardTarget != nullptr;

  const std::string target = symlink && linkTarget != nullptr ? std::string(linkTarget) : std::string();
  if (symlink) {
    if (int rc = checkLinkData(target); rc != RAR_SUCCESS) return rc;
  }
  if (!extract) {
    // Testing checks the data; folders and hard links have none of their own.
    if (directory || symlink || hardlink) return RAR_SUCCESS;
    return writeEntryData(nullptr);
  }

  // Every check comes before anything is created.
  const std::string root = destPath == nullptr ? std::string() : std::string(destPath);
  std::vector<std::string> components;
  if (destName == nullptr) {
    auto checked = safe_output::safeComponents(entryName_);
    if (!checked) return RAR_ECREATE;
    components = std::move(*checked);
  }
  if (symlink) {
    // With an explicit destination name there is no folder to stay in but
    // the link's own: it may not climb at all.
    const bool exactName = destName != nullptr;
    const std::string linkRoot = exactName ? safe_output::parentFolder(destName) : root;
    const std::vector<std::string> linkPath = exactName ? std::vector<std::string>{"link"} : components;
    if (!safe_output::linkStaysInside(linkRoot, linkPath, target)) return RAR_ECREATE;
  }
  std::optional<std::vector<std::string>> hardPath;
  if (hardlink) {
    // A hard link names another entry, below the same destination.
    if (destName != nullptr) return RAR_ECREATE;
    hardPath = safe_output::safeComponents(normalizeEntryName(hardTarget));
    if (!hardPath) return RAR_ECREATE;
  }

  safe_output::Destination where;
  if (int rc = destName != nullptr ? safe_output::Destination::exact(destName, where)
                                   : safe_output::Destination::below(root, components, where);
      rc != RAR_SUCCESS) {
    return rc;
  }

  if (directory) {
    const mode_t mode = static_cast<mode_t>(archive_entry_perm(entry_) & 0777);
    return safe_output::makeFolder(where, mode == 0 ? 0777 : mode);
  }
  if (symlink) return safe_output::makeSymlink(where, target);
  if (hardlink) {
    safe_output::Destination existing;
    if (int rc = safe_output::Destination::below(root, *hardPath, existing); rc != RAR_SUCCESS) return rc;
    return safe_output::makeHardlink(where, existing);
  }

  safe_output::PendingFile out;
  if (int rc = out.create(where); rc != RAR_SUCCESS) return rc;
  // Stored data is as long as its pieces, which our walk found inside the
  // volumes: room for it can be asked for at once. (A compressed entry's
  // size is only what its header claims.)
  if (const EntryInfo* info = currentEntry();
      info != nullptr && info->first.method == kMethodStored && info->first.sizeKnown) {
    out.reserve(std::min(info->first.unpSize, info->packTotal));
  }
  if (int rc = writeEntryData(&out); rc != RAR_SUCCESS) return rc;
  const mode_t mode = (static_cast<mode_t>(archive_entry_perm(entry_)) & 0777 & ~umask_) | 0400;
  return out.commit(mode, archive_entry_mtime_is_set(entry_) != 0, archive_entry_mtime(entry_),
                    archive_entry_mtime_nsec(entry_));
}

// A RAR 4 link's data is its target, with the header's size and CRC; RAR 5
// keeps the target in the header itself.
int ArchiveHandle::checkLinkData(const std::string& target) {
  const EntryInfo* info = currentEntry();
  if (info == nullptr || info->format != Format::Rar4) return RAR_SUCCESS;
  const auto* bytes = reinterpret_cast<const unsigned char*>(target.data());
  return checkAgainstHeader(target.size(), checksum::crc32Update(0, bytes, target.size()));
}

int ArchiveHandle::writeEntryData(safe_output::PendingFile* out) {
  // No block may reach past the entry's size, libarchive's or our header's:
  // an offset made up from damaged data would otherwise have the hole up to
  // it filled with zeros, as far as the disk goes.
  uint64_t limit = entrySizeKnown_ ? entrySize_ : UINT64_MAX;
  if (const EntryInfo* info = currentEntry(); info != nullptr && info->first.sizeKnown) {
    limit = std::min(limit, info->first.unpSize);
  }
  // libarchive checks the CRC of decompressed RAR 5 data itself (and its
  // BLAKE2 hash), and a second pass over every byte would cost a tenth of
  // the run. Everything else is ours to check: it never checks stored data
  // (RAR 4 or 5), may end RAR 4 data before its check, judges each piece of
  // a file split over volumes on its own, and takes a RAR 5 CRC of 0 for
  // none.
  const EntryInfo* judged = currentEntry();
  const bool ownCrc = judged == nullptr || !judged->crcKnown || judged->format != Format::Rar5 ||
                      judged->first.method == kMethodStored || judged->first.splitAfter || judged->crc == 0;
  uint64_t produced = 0;
  uint32_t crc = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(reader_, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      const int code = failureFromArchive(entry_);
      if (r == ARCHIVE_FATAL) sticky_ = code;
      return code;
    }
    if (offset < 0 || static_cast<uint64_t>(offset) < produced || size > limit ||
        static_cast<uint64_t>(offset) > limit - size) {
      return RAR_BAD_DATA;
    }
    if (static_cast<uint64_t>(offset) > produced) {
      // A hole: the file is zeros there.
      const uint64_t gap = static_cast<uint64_t>(offset) - produced;
      if (out != nullptr) {
        if (int rc = out->writeZeros(gap); rc != RAR_SUCCESS) return rc;
      }
      static const unsigned char zeros[65536] = {};
      for (uint64_t left = ownCrc ? gap : 0; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof zeros));
        crc = checksum::crc32Update(crc, zeros, n);
        left -= n;
      }
      produced += gap;
    }
    if (size == 0) continue;
    if (out != nullptr) {
      if (int rc = out->write(block, size); rc != RAR_SUCCESS) return rc;
    }
    if (ownCrc) crc = checksum::crc32Update(crc, static_cast<const unsigned char*>(block), size);
    produced += size;
    if (dataFn_ != nullptr) {
      // The callback gets the block itself; blocks are at most a read buffer
      // or a decoder window, far below INT_MAX.
      unsigned char* data = const_cast<unsigned char*>(static_cast<const unsigned char*>(block));
      if (dataFn_(data, static_cast<int>(std::min<size_t>(size, INT_MAX))) <= 0) return RAR_CANCELLED;
    }
  }

  // A volume that could not be entered can look like a normal end of data
  // to libarchive (RAR 5 does this).
  if (volumeError_ != 0) return sticky_ = volumeError_;

  // libarchive ends a split entry silently when a volume is missing its
  // volume flag: the size is our only witness.
  if (entrySizeKnown_ && produced != entrySize_) return RAR_EREAD;
  return checkAgainstHeader(produced, ownCrc ? std::optional<uint32_t>(crc) : std::nullopt);
}

// Our own header judges every entry's data as well: its size always (a
// reader that takes a second entry of the same name for the first one's
// continuation hands out more), its CRC where libarchive does not check it.
// A volume swapped in by the ask callback adds the pieces that were missing;
// earlier entries keep their places.
int ArchiveHandle::checkAgainstHeader(uint64_t size, std::optional<uint32_t> crc) {
  const EntryInfo* info = currentEntry();
  if (info == nullptr || !info->complete) return RAR_BAD_DATA;
  if (info->first.sizeKnown && size != info->first.unpSize) return RAR_BAD_DATA;
  if (info->crcKnown && crc.has_value() && *crc != info->crc) return RAR_BAD_DATA;
  return RAR_SUCCESS;
}

}  // namespace unrar
