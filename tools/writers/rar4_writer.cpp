/*
 * Writes RAR archives of stored, uncompressed entries as one file or a set of volumes. write()
 * hands the entries to a Writer, which opens a volume, lays down each entry as a header followed
 * by its data, and starts another volume when the room runs out or the options ask for a cut.
 * Content comes from memory, a generator, runs of zeros or a file on disk, the last read through
 * SourceFile and, for large pieces, a ReadAhead thread. A header goes out with a zero CRC and is
 * patched once its data has been summed. Volumes of a set carry temporary names until their number
 * is known.
 */
#include "tools/writers/rar4_writer.h"

#include "common/crc32.h"
#include "rar/volume_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace rar4 {
namespace {

constexpr unsigned char kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

// The same bit means different things in different block types: 0x0001 is kSplitBefore in a file
// header, kMainVolume in the main header and kEndNextVolume in the end block. kDirectory is three
// bits set together, not a single flag.
constexpr uint16_t kLongBlock = 0x8000;
constexpr uint16_t kSkipIfUnknown = 0x4000;
constexpr uint16_t kSplitBefore = 0x0001;
constexpr uint16_t kSplitAfter = 0x0002;
constexpr uint16_t kDirectory = 0x00E0;
constexpr uint16_t kLarge = 0x0100;
constexpr uint16_t kUnicode = 0x0200;

constexpr uint16_t kMainVolume = 0x0001;
constexpr uint16_t kMainNewNumbering = 0x0010;
constexpr uint16_t kMainFirstVolume = 0x0100;

constexpr uint16_t kEndNextVolume = 0x0001;
constexpr uint16_t kEndVolumeNumber = 0x0008;

// Size of the pieces that generated, in-memory and corrupted content goes through. The Writer's
// buffer has this size and SourceFile::copyTo() reads up to ReadAhead::kPiece bytes into it, so
// kChunk must not drop below kPiece.
constexpr size_t kChunk = 1 << 20;

// Low byte first, whatever the byte order of the machine.
void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A block: CRC16 (low half of the CRC-32 of everything after it), type,
// flags, size, body.
std::string block(uint8_t type, uint16_t flags, const std::string& body) {
  // The size counts the 7 fixed bytes (CRC 2, type 1, flags 2, size 2) plus the body, so a 2-byte
  // body gives 9. It is a 16-bit field, which limits the body to 65528 bytes. Data that follows a
  // block is in neither its size nor its CRC.
  std::string rest;
  rest += static_cast<char>(type);
  put16(rest, flags);
  put16(rest, static_cast<uint16_t>(7 + body.size()));
  rest += body;
  std::string out;
  put16(out, static_cast<uint16_t>(crc32(0, rest.data(), rest.size()) & 0xFFFF));
  return out + rest;
}

// Decodes UTF-8 into UTF-16 code units; invalid bytes become U+FFFD.
std::vector<uint16_t> utf16Of(const std::string& s) {
  std::vector<uint16_t> out;
  const auto byteAt = [&s](size_t at) { return static_cast<unsigned char>(s[at]); };
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = byteAt(i);
    // These defaults stand for a lead byte that fits no branch or a sequence cut off by the end of
    // the string: one U+FFFD is produced and decoding resumes at the next byte.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (byteAt(i + 1) & 0x3Fu);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((byteAt(i + 1) & 0x3Fu) << 6) | (byteAt(i + 2) & 0x3Fu);
      len = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((byteAt(i + 1) & 0x3Fu) << 12) | ((byteAt(i + 2) & 0x3Fu) << 6) | (byteAt(i + 3) & 0x3Fu);
      len = 4;
    }
    i += len;
    // Code points beyond 16 bits become a surrogate pair. For U+1F600 the rest is 0xF600, whose
    // upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(cp));
    }
  }
  return out;
}

// The name field and whether it needs the Unicode flag. Non-ASCII names use
// the form real archives carry: an 8-bit stand-in, NUL, then the UTF-16
// units, four per flag byte, each with opcode 2 (a full unit).
std::string nameField(const Entry& e, bool& unicode) {
  std::string name = e.name;
  // A raw name skips both this and the Unicode form below, so its bytes reach the header
  // unchanged.
  if (!e.rawName) std::replace(name.begin(), name.end(), '/', '\\');
  unicode = !e.rawName && std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
  if (!unicode) return name;
  const std::vector<uint16_t> units = utf16Of(name);
  std::string field;
  // One character for each UTF-16 unit, so a surrogate pair shows as two question marks.
  for (uint16_t u : units) field += u < 0x80 ? static_cast<char>(u) : '?';
  field += '\0';
  field += '\0';  // high byte, unused with opcode 2
  for (size_t i = 0; i < units.size(); i += 4) {
    const size_t n = std::min<size_t>(4, units.size() - i);
    // Opcodes fill a flag byte from its top two bits down, and unused places stay zero. A name of
    // 5 units gets 0xAA with four units, then 0x80 with one.
    static const unsigned char flagsFor[5] = {0, 0x80, 0xA0, 0xA8, 0xAA};
    field += static_cast<char>(flagsFor[n]);
    for (size_t k = 0; k < n; ++k) put16(field, units[i + k]);
  }
  return field;
}

// n must not exceed kChunk, the length of the shared zero buffer.
uint32_t zeroCrc(size_t n) {
  static const std::vector<unsigned char> zeros(kChunk, 0);
  return crc32(0, zeros.data(), n);
}

// Computed once, since a zero-filled entry needs this value again for each full chunk.
uint32_t zeroChunkCrc() {
  static const uint32_t value = zeroCrc(kChunk);
  return value;
}

// A file entry's generatedSize wins over its content; fromFile() keeps the size of the file on
// disk there too. For a symlink this is the length of its target.
uint64_t sizeOf(const Entry& e) {
  if (e.kind == Entry::Kind::Folder) return 0;
  if (e.kind == Entry::Kind::File && e.generatedSize > 0) return e.generatedSize;
  return e.content.size();
}

// Fills out with n bytes of the entry from offset. The caller keeps offset + n within sizeOf(e),
// as the copy from content is not bounded here. Entries with a sourcePath are read through
// SourceFile instead.
void contentOf(const Entry& e, uint64_t offset, unsigned char* out, size_t n) {
  if (e.kind == Entry::Kind::File && e.generatedSize > 0 && e.zeros) {
    std::memset(out, 0, n);
  } else if (e.kind == Entry::Kind::File && e.generatedSize > 0) {
    generate(e.seed, offset, out, n);
  } else {
    std::memcpy(out, e.content.data() + offset, n);
  }
}

// Unix entries carry a mode with the file type in its upper bits, others DOS attribute bits. A
// unixMode of 0 selects the default permissions. A symlink gets a Unix mode whatever its host
// says, which is why header() forces the host to Unix for it.
uint32_t attributesOf(const Entry& e) {
  const bool unix = e.host == Host::Unix;
  switch (e.kind) {
    case Entry::Kind::Folder:
      return unix ? 040000 | (e.unixMode != 0 ? e.unixMode : 0755) : 0x10;
    case Entry::Kind::Symlink:
      return 0120777;
    case Entry::Kind::File:
      break;
  }
  return unix ? 0100000 | (e.unixMode != 0 ? e.unixMode : 0644) : 0x20;
}

// Reads errno at the time of the call, so it must come before anything that could change it.
std::string errorText() { return std::strerror(errno); }

// Where a buffer the kernel copies file data into sits matters: on some
// processors the kernel's copy from the page cache runs several times
// slower when the destination lies a few bytes past a page boundary, which
// is where the heap puts large blocks. Page-aligned buffers avoid that.
constexpr size_t kPageSize = 4096;

class AlignedBuffer {
 public:
  // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
  // whole pages: 5000 bytes become 8192.
  explicit AlignedBuffer(size_t size)
      : data_(static_cast<unsigned char*>(std::aligned_alloc(kPageSize, (size + kPageSize - 1) / kPageSize * kPageSize))) {
    if (!data_) throw std::bad_alloc();
  }
  ~AlignedBuffer() { std::free(data_); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  unsigned char* data() const { return data_; }

 private:
  unsigned char* data_;
};

// Reads size bytes at offset of fd into out; a file that ends early has
// become shorter since its size was taken.
void readFully(int fd, const std::string& path, uint64_t offset, unsigned char* out, size_t size) {
  // pread may return less than asked for, hence the loop. It takes the offset as an argument and
  // leaves the descriptor's own position alone.
  while (size > 0) {
    const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("Cannot read \"" + path + "\": " + errorText() + ".");
    if (n == 0) throw std::runtime_error("\"" + path + "\" became shorter while it was being packed.");
    out += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
}

// Reads a file's pieces and sums them on a thread of its own, one piece
// ahead of the caller, who writes the piece before: reading, summing and
// writing then overlap. One thread serves the whole archive.
class ReadAhead {
 public:
  static constexpr size_t kPiece = size_t{1} << 18;

  ReadAhead() : buffers_{AlignedBuffer(kPiece), AlignedBuffer(kPiece)}, thread_([this] { serve(); }) {}
  ~ReadAhead() {
    {
      // The flag is set under the lock so that serve() cannot miss the wake-up between testing its
      // condition and going to sleep. A read already under way finishes before the join returns.
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Size bytes of fd from offset appended to out; returns their CRC.
  template <class Sink>
  uint32_t copy(int fd, const std::string& path, uint64_t offset, uint64_t size, Sink& out) {
    // The two buffers take turns: while one is being written out, the thread fills the other. With
    // 600000 bytes the pieces are 262144, 262144 and 75712, in buffers 0, 1 and 0.
    uint32_t crc = 0;
    size_t slot = 0;
    uint64_t asked = std::min<uint64_t>(size, kPiece);
    request(Job{fd, &path, offset, static_cast<size_t>(asked), buffers_[slot].data()});
    for (uint64_t done = 0; done < size;) {
      const Result got = wait();
      const size_t length = static_cast<size_t>(std::min<uint64_t>(size - done, kPiece));
      // The following piece is requested only after this check, so throwing here leaves no read
      // under way.
      if (!got.error.empty()) throw std::runtime_error(got.error);
      const size_t next = 1 - slot;
      if (done + length < size) {
        const size_t more = static_cast<size_t>(std::min<uint64_t>(size - done - length, kPiece));
        request(Job{fd, &path, offset + done + length, more, buffers_[next].data()});
      }
      try {
        out.append(buffers_[slot].data(), length);
      } catch (...) {
        if (done + length < size) wait();  // the buffer being read into must outlive the read
        throw;
      }
      // Each piece is summed from zero on the other thread, so the sums are joined by length
      // rather than continued.
      crc = done == 0 ? got.crc : checksum::crc32Combine(crc, got.crc, length);
      done += length;
      slot = next;
    }
    return crc;
  }

 private:
  // path and into point at the caller's objects, which must stay alive until wait() has returned
  // the result of this job.
  struct Job {
    int fd;
    const std::string* path;
    uint64_t offset;
    size_t size;
    unsigned char* into;
  };
  struct Result {
    uint32_t crc = 0;
    std::string error;
  };

  // There is room for one job only, so a request must not follow another whose result has not been
  // collected with wait().
  void request(const Job& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      pending_ = true;
      ready_ = false;
    }
    wake_.notify_all();
  }

  // Blocks until the requested piece is read. Clearing ready_ means a result is handed out once;
  // calling this without a request would never return.
  Result wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return ready_; });
    ready_ = false;
    return std::move(result_);
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return pending_ || quit_; });
      if (quit_) return;
      // The job is copied and the lock released before reading, so the caller can write the
      // previous piece and post its next request meanwhile.
      const Job job = job_;
      pending_ = false;
      lock.unlock();
      // An exception that left the thread's function would end the program, so its text travels in
      // the result and copy() throws it again on the caller's thread.
      Result r;
      try {
        readFully(job.fd, *job.path, job.offset, job.into, job.size);
        r.crc = crc32(0, job.into, job.size);
      } catch (const std::exception& e) {
        r.error = e.what();
      }
      lock.lock();
      result_ = std::move(r);
      ready_ = true;
      done_.notify_all();
    }
  }

  AlignedBuffer buffers_[2];
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  Job job_{};
  bool pending_ = false, ready_ = false, quit_ = false;
  Result result_;
  // Declared last because members are constructed in order of declaration: serve() starts at once
  // and needs the mutex, the condition variables and the flags in place.
  std::thread thread_;
};

// A file an entry's content is read from.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path) : path_(path) {
    // O_NOFOLLOW makes the open fail if the last part of the path is now a symlink. O_NONBLOCK
    // keeps it from hanging on a FIFO without a writer, which the check below then refuses.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) throw std::runtime_error("Cannot read \"" + path + "\": " + errorText() + ".");
    struct stat st {};
    // The descriptor is closed by hand here, since the destructor does not run when the
    // constructor throws.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw std::runtime_error("\"" + path + "\" is no longer a regular file.");
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    mtime_ = st.st_mtim;
  }
  ~SourceFile() { ::close(fd_); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Size bytes from offset appended to out; returns their CRC. A piece
  // that fits one buffer is not worth handing to the other thread.
  template <class Sink>
  uint32_t copyTo(Sink& out, uint64_t offset, uint64_t size, ReadAhead& readAhead, unsigned char* buffer) {
    // Buffer must hold at least kPiece bytes; it is used only on the path below, as ReadAhead has
    // buffers of its own.
    if (size > ReadAhead::kPiece) return readAhead.copy(fd_, path_, offset, size, out);
    const size_t n = static_cast<size_t>(size);
    readFully(fd_, path_, offset, buffer, n);
    out.append(buffer, n);
    return crc32(0, buffer, n);
  }

  // The file must be as it was when its size was taken: what was read
  // then is the whole file.
  void checkUnchanged(uint64_t size) const {
    // Compares the size the caller took when listing the file, and the modification time seen at
    // opening, down to the nanosecond.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) != size ||
        st.st_mtim.tv_sec != mtime_.tv_sec || st.st_mtim.tv_nsec != mtime_.tv_nsec)
      throw std::runtime_error("\"" + path_ + "\" changed while it was being packed; pack it again once it is left alone.");
  }

  void read(uint64_t offset, unsigned char* out, size_t size) { readFully(fd_, path_, offset, out, size); }

 private:
  std::string path_;
  int fd_ = -1;
  struct timespec mtime_ {};
};

// One output volume, written front to back. used_ counts the bytes appended, holes included, and
// Writer works out the remaining room from it. It advances alike in a dry run, so a dry run splits
// the entries at the same places.
class VolumeFile {
 public:
  // A dry run's volume only counts what would be written.
  VolumeFile(std::string path, bool dryRun) : path_(std::move(path)), dryRun_(dryRun) {
    if (dryRun_) return;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("Cannot create \"" + path_ + "\": " + errorText() + ".");
  }
  ~VolumeFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  void append(const void* data, size_t size) {
    if (dryRun_) {
      used_ += size;
      return;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = ::write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      // A return of 0 counts as a failure too; otherwise the loop could spin without progress.
      if (n <= 0) throw std::runtime_error("Cannot write \"" + path_ + "\": " + errorText() + ".");
      p += n;
      size -= static_cast<size_t>(n);
      used_ += static_cast<uint64_t>(n);
    }
  }
  void append(const std::string& s) { append(s.data(), s.size()); }
  // Size bytes of source from offset; returns their CRC.
  uint32_t appendFrom(SourceFile& source, uint64_t offset, uint64_t size, ReadAhead& readAhead, unsigned char* buffer) {
    return source.copyTo(*this, offset, size, readAhead, buffer);
  }
  // Zero bytes as a hole: the file system stores nothing for them.
  void appendHole(uint64_t size) {
    if (dryRun_) {
      used_ += size;
      return;
    }
    // Seeking alone does not lengthen the file. The end block that endVolume() appends later does,
    // so a hole must not be the last thing in a volume.
    if (::lseek(fd_, static_cast<off_t>(size), SEEK_CUR) < 0) throw std::runtime_error("cannot seek " + path_);
    used_ += size;
  }
  void patch(uint64_t offset, const std::string& s) {
    if (dryRun_) return;
    // pwrite leaves the append position where it is, and used_ stays as it was because existing
    // bytes are replaced.
    if (::pwrite(fd_, s.data(), s.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(s.size())) {
      throw std::runtime_error("cannot write " + path_);
    }
  }
  void close() {
    // Some file systems report a write error only at close, so it is checked here; the destructor
    // would drop it.
    if (fd_ >= 0 && ::close(fd_) != 0)
      throw std::runtime_error("Cannot write \"" + path_ + "\": " + errorText() + ".");
    fd_ = -1;
  }
  uint64_t used() const { return used_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool dryRun_;
  int fd_ = -1;
  uint64_t used_ = 0;
};

// Lays out one archive. run() is meant to be called once per object, as volumes_ keeps growing and
// finalNames() treats all of it as one set.
class Writer {
 public:
  // With endVolumeAfter but no volumeSize the archive is still a set, but room() is unlimited and
  // cuts come only after the listed entries.
  Writer(const std::string& base, const Options& options)
      : base_(base), options_(options), volumeSet_(options.volumeSize > 0 || !options.endVolumeAfter.empty()) {}

  std::vector<std::string> run(const std::vector<Entry>& entries) {
    startVolume();
    for (size_t i = 0; i < entries.size(); ++i) {
      writeEntry(entries[i], static_cast<long>(i) == options_.corruptEntry);
      // No cut after the last entry, which would leave a final volume without entries.
      if (volumeSet_ && options_.endVolumeAfter.count(i) != 0 && i + 1 < entries.size()) {
        endVolume(true);
        startVolume();
      }
    }
    endVolume(false);
    return finalNames();
  }

 private:
  // Must match what endVolume() writes: a bare 7-byte block, or 9 with the 2-byte volume number.
  uint64_t endBlockSize() const { return volumeSet_ ? 9 : 7; }

  void startVolume() {
    // In a set the final name depends on the number of volumes, so a numbered temporary name is
    // used until finalNames().
    const size_t index = volumes_.size();
    volumes_.push_back(std::make_unique<VolumeFile>(
        volumeSet_ ? base_ + ".vol" + std::to_string(index) + ".tmp" : base_ + ".rar", options_.dryRun));
    VolumeFile& v = *volumes_.back();
    v.append(kMarker, sizeof kMarker);
    uint16_t flags = 0;
    if (volumeSet_) {
      if (!options_.dropVolumeFlag) flags |= kMainVolume;
      if (options_.naming == Naming::PartN) flags |= kMainNewNumbering;
      if (index == 0) flags |= kMainFirstVolume;
    }
    v.append(block(0x73, flags, std::string(6, '\0')));
    if (index == 0 && !options_.comment.empty()) {
      // A stored "CMT" sub-block right after the main header.
      const std::string& text = options_.comment;
      std::string body;
      put32(body, static_cast<uint32_t>(text.size()));
      put32(body, static_cast<uint32_t>(text.size()));
      body += '\x02';
      put32(body, crc32(0, text.data(), text.size()));
      put32(body, 0);
      body += '\x14';
      body += '\x30';
      put16(body, 3);
      put32(body, 0);
      body += "CMT";
      v.append(block(0x7A, kLongBlock | kSkipIfUnknown, body));
      v.append(text);
    }
    entriesInVolume_ = 0;
  }

  void endVolume(bool more) {
    VolumeFile& v = *volumes_.back();
    if (volumeSet_) {
      std::string body;
      // Numbers start at 0, the index of the volume within volumes_.
      put16(body, static_cast<uint16_t>(volumes_.size() - 1));
      v.append(block(0x7B, kSkipIfUnknown | kEndVolumeNumber | (more ? kEndNextVolume : 0), body));
    } else {
      v.append(block(0x7B, kSkipIfUnknown, ""));
    }
    v.close();
  }

  // Room for data behind a header of headerSize in the current volume.
  int64_t room(uint64_t headerSize) const {
    if (options_.volumeSize == 0) return INT64_MAX;
    // Signed, because the result may be negative. With volumes of 100 bytes, 20 are used by the
    // marker and main header, 9 are kept for the end block, and a header with an 8-byte plain name
    // takes 40, which leaves 31 for data.
    return static_cast<int64_t>(options_.volumeSize) - static_cast<int64_t>(volumes_.back()->used()) -
           static_cast<int64_t>(endBlockSize()) - static_cast<int64_t>(headerSize);
  }

  std::string header(const Entry& e, uint16_t flags, uint64_t piece, uint64_t total, uint32_t crc) {
    bool unicode = false;
    const std::string name = nameField(e, unicode);
    // Changes only the size stated in the header; writeEntry() still writes the real piece.
    if (e.declaredPackSize > 0) piece = e.declaredPackSize;
    // A total above 32 bits makes each piece's header large, even if the piece is small. For 5 GiB
    // the low half is 0x40000000 and the high half 1.
    const bool large = piece > 0xFFFFFFFFu || total > 0xFFFFFFFFu;
    flags |= kLongBlock | (unicode ? kUnicode : 0) | (large ? kLarge : 0);
    if (e.kind == Entry::Kind::Folder) flags |= kDirectory;
    std::string body;
    put32(body, static_cast<uint32_t>(piece));
    put32(body, static_cast<uint32_t>(total));
    body += static_cast<char>(e.kind == Entry::Kind::Symlink ? Host::Unix : e.host);
    put32(body, crc);
    put32(body, e.dosTime);
    body += '\x14';  // version 2.0 suffices for stored data
    body += '\x30';  // stored
    put16(body, static_cast<uint16_t>(name.size()));
    put32(body, attributesOf(e));
    if (large) {
      put32(body, static_cast<uint32_t>(piece >> 32));
      put32(body, static_cast<uint32_t>(total >> 32));
    }
    body += name;
    return block(0x74, flags, body);
  }

  void writeEntry(const Entry& e, bool corrupt) {
    const uint64_t total = sizeOf(e);
    // Measured once for all pieces. The length depends on the name and on whether the sizes need
    // 64 bits, not on flags or CRC, so the header patched in later covers exactly the one written
    // first.
    const uint64_t headerSize = header(e, 0, total, total, 0).size();
    const uint64_t corruptAt = total / 2;
    uint64_t done = 0;
    uint32_t wholeCrc = 0;
    if (!options_.dryRun && !buffer_) buffer_ = std::make_unique<AlignedBuffer>(kChunk);
    unsigned char* const buffer = buffer_ ? buffer_->data() : nullptr;
    std::unique_ptr<SourceFile> source;
    // A dry run does not open the source, so the file need not exist.
    if (!e.sourcePath.empty() && !options_.dryRun) source = std::make_unique<SourceFile>(e.sourcePath);
    bool first = true;
    // The body runs at least once, so folders and empty files get their header too.
    do {
      int64_t space = room(headerSize);
      const bool needData = total > done;
      // An entry without data fits with zero bytes of room, one with data needs at least one. A
      // volume is closed early only if it already holds a piece, so none is left without entries;
      // if a fresh one has no room either, the check below throws.
      if (volumeSet_ && (space < (needData ? 1 : 0)) && entriesInVolume_ > 0) {
        endVolume(true);
        startVolume();
        space = room(headerSize);
      }
      if (space < (needData ? 1 : 0)) throw std::runtime_error("The volume size is too small for the headers of \"" + e.name + "\".");
      const uint64_t piece = std::min<uint64_t>(total - done, static_cast<uint64_t>(space));
      const bool last = done + piece == total;
      // If each volume has 31 bytes of room, an entry of 100 is cut into 31, 31, 31 and 7, with
      // flags 0x0002, 0x0003, 0x0003 and 0x0001.
      const uint16_t flags = (first ? 0 : kSplitBefore) | (last ? 0 : kSplitAfter);

      VolumeFile& v = *volumes_.back();
      const uint64_t headerAt = v.used();
      // The CRC is known only after the data has gone by, so a zero holds its place and the source
      // is read just once.
      v.append(header(e, flags, piece, total, 0));
      uint32_t pieceCrc = 0;
      if (source && !corrupt) {
        if (!readAhead_) readAhead_ = std::make_unique<ReadAhead>();
        pieceCrc = v.appendFrom(*source, done, piece, *readAhead_, buffer);
      }
      // Skipped when the data was already copied from the source above. A corrupted source entry
      // comes through here, because its bytes must pass through the buffer to be changed.
      for (uint64_t at = source && !corrupt ? piece : 0; at < piece;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, piece - at));
        if (options_.dryRun) {
          v.appendHole(n);
          at += n;
          continue;
        }
        if (e.zeros && !corrupt) {
          // Nothing to write, and the CRC of zeros only needs combining.
          const uint32_t chunkCrc = n == kChunk ? zeroChunkCrc() : zeroCrc(n);
          pieceCrc = checksum::crc32Combine(pieceCrc, chunkCrc, n);
          v.appendHole(n);
          at += n;
          continue;
        }
        if (source)
          source->read(done + at, buffer, n);
        else
          contentOf(e, done + at, buffer, n);
        // Summed before the byte is flipped, so the header holds the CRC of the intended content
        // and a reader finds a mismatch.
        pieceCrc = crc32(pieceCrc, buffer, n);
        const uint64_t from = done + at;
        // The middle byte of the whole entry is changed, in whichever chunk holds it. For 3 MiB
        // that is offset 1.5 MiB, index 512 KiB of the second chunk.
        if (corrupt && corruptAt >= from && corruptAt < from + n) buffer[corruptAt - from] ^= 0x55;
        v.append(buffer, n);
        at += n;
      }
      wholeCrc = first ? pieceCrc : checksum::crc32Combine(wholeCrc, pieceCrc, piece);
      // A piece that continues carries its own CRC; the last one the whole
      // file's (what RAR writes and what strict readers check).
      const uint32_t crc = total == 0 ? 0 : last ? wholeCrc : pieceCrc;
      v.patch(headerAt, header(e, flags, piece, total, crc));
      ++entriesInVolume_;
      done += piece;
      first = false;
      if (!last) {
        endVolume(true);
        startVolume();
      }
    } while (done < total);
    // Done after the last piece, so a change at any time during the copying is noticed.
    if (source) source->checkUnchanged(total);
  }

  std::vector<std::string> finalNames() {
    std::vector<std::string> names;
    if (!volumeSet_) {
      names.push_back(volumes_[0]->path());
      return names;
    }
    const size_t count = volumes_.size();
    int digits = options_.digits;
    // Without a set width, the volume count decides it: 12 volumes give two digits, .part01.rar to
    // .part12.rar.
    if (digits <= 0) digits = static_cast<int>(std::to_string(count).size());
    std::string firstName = base_ + ".rar";
    if (options_.naming == Naming::PartN) {
      char number[32];
      std::snprintf(number, sizeof number, "%0*d", digits, 1);
      firstName = base_ + ".part" + number + ".rar";
    }
    // The names the reading side derives from the first volume's.
    const unrar::VolumeNames set(firstName, options_.naming == Naming::PartN);
    for (size_t i = 0; i < count; ++i) {
      const std::string name = set.name(i);
      if (name.empty())
        throw std::runtime_error("The names " + base_ + ".rar, .r00 ... end at .z99, too few for " + std::to_string(count) +
                                 " volumes: give a larger volume size or .partN.rar names.");
      // The volumes were closed by endVolume() before this. A dry run created no files, so only
      // the names are collected.
      if (!options_.dryRun && std::rename(volumes_[i]->path().c_str(), name.c_str()) != 0)
        throw std::runtime_error("Cannot write \"" + name + "\": " + errorText() + ".");
      names.push_back(name);
    }
    return names;
  }

  std::string base_;
  Options options_;
  bool volumeSet_;
  std::vector<std::unique_ptr<VolumeFile>> volumes_;
  size_t entriesInVolume_ = 0;
  std::unique_ptr<AlignedBuffer> buffer_;
  std::unique_ptr<ReadAhead> readAhead_;
};

// Adding, multiplying by an odd number and xoring with a right shift can each be undone, so
// different inputs give different words. Changing a constant changes the content of every
// generated entry.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

Entry Entry::file(std::string name, std::string content, Host host) {
  Entry e;
  e.name = std::move(name);
  e.content = std::move(content);
  e.host = host;
  return e;
}

Entry Entry::generated(std::string name, uint64_t size, uint32_t seed) {
  Entry e;
  e.name = std::move(name);
  e.generatedSize = size;
  e.seed = seed;
  return e;
}

Entry Entry::zeroFilled(std::string name, uint64_t size) {
  Entry e = generated(std::move(name), size);
  e.zeros = true;
  return e;
}

// Only records the path and size; the file is opened when the entry is written, and must still
// have this size then.
Entry Entry::fromFile(std::string name, std::string path, uint64_t size, Host host) {
  Entry e;
  e.name = std::move(name);
  e.sourcePath = std::move(path);
  e.generatedSize = size;
  e.host = host;
  return e;
}

Entry Entry::folder(std::string name, Host host) {
  Entry e;
  e.kind = Kind::Folder;
  e.name = std::move(name);
  e.host = host;
  return e;
}

// The target is stored as the entry's data, so its slashes stay as given, unlike those in the
// name.
Entry Entry::symlink(std::string name, std::string target) {
  Entry e;
  e.kind = Kind::Symlink;
  e.name = std::move(name);
  e.content = std::move(target);
  e.host = Host::Unix;
  return e;
}

Entry Entry::hostile(std::string rawName, std::string content) {
  Entry e = file(std::move(rawName), std::move(content));
  e.rawName = true;
  return e;
}

std::vector<std::string> write(const std::string& base, const std::vector<Entry>& entries, const Options& options) {
  return Writer(base, options).run(entries);
}

void generate(uint32_t seed, uint64_t offset, unsigned char* out, size_t size) {
  // The seed sits from bit 40 up, clear of the word number for offsets below 8 TiB.
  const uint64_t key = static_cast<uint64_t>(seed) << 40;
  size_t i = 0;
  while (i < size) {
    const uint64_t pos = offset + i;
    // Each byte depends only on the seed and its position, so content may be produced in pieces of
    // any size. For offset 5 and size 12, bytes 5 to 7 come singly from word 0, 8 to 15 as a whole
    // from word 1, and 16 from word 2. The whole-word copy matches the single bytes on a
    // little-endian machine.
    const uint64_t word = mix(key ^ (pos >> 3));
    const unsigned shift = static_cast<unsigned>(pos & 7);
    if (shift == 0 && size - i >= 8) {
      std::memcpy(out + i, &word, 8);
      i += 8;
    } else {
      out[i++] = static_cast<unsigned char>(word >> (8 * shift));
    }
  }
}

// Start with 0 and pass the previous result to continue over the next bytes. Sums taken separately
// are joined with checksum::crc32Combine instead.
uint32_t crc32(uint32_t crc, const void* data, size_t size) {
  return checksum::crc32Update(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace rar4
