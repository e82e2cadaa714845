// libFuzzer target for the ACE library: the input is either a whole
// archive (listed, tested and extracted into a scratch folder) or, when
// its first byte is odd, a raw packed stream handed to the decoder.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ace/bit_reader.h"
#include "ace/decoder.h"
#include "ace/unacev2.h"

namespace {

// Sizes above this would only make the fuzzer slow, not find more.
constexpr uint64_t kLargestOutput = uint64_t{1} << 20;

// Borrows the caller's bytes, which must outlive it. at_ never passes size_, so the subtraction in
// read cannot wrap, and once the input is used up read returns 0.
class MemorySource : public ace::ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t read(unsigned char* buffer, size_t capacity) override {
    const size_t n = capacity < size_ - at_ ? capacity : size_ - at_;
    for (size_t i = 0; i < n; ++i) buffer[i] = data_[at_ + i];
    at_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class NullSink : public ace::OutputSink {
 public:
  void put(const unsigned char*, size_t) override {}
};

void decodeRaw(const uint8_t* data, size_t size) {
  // Five header bytes choose the settings; the packed stream may be empty.
  if (size < 5) return;
  // Bit 0 is already set on this path, so bit 1 picks the method: 1 gives Lz77, 3 gives Blocked.
  const auto method = (data[0] & 2) != 0 ? ace::Method::Blocked : ace::Method::Lz77;
  // Keeps the value within 10 to 22; a byte of 25 gives 10 + 12 = 22.
  const int dictionaryBits = 10 + data[1] % 13;
  // Big-endian 24-bit number cut to below 1 MiB: bytes 10 00 05 (hex) give 5.
  const uint64_t outputSize = (static_cast<uint64_t>(data[2]) << 16 | data[3] << 8 | data[4]) % kLargestOutput;
  MemorySource source(data + 5, size - 5);
  ace::BitReader bits(source);
  ace::Decoder decoder;
  NullSink sink;
  // Only ace::Failure counts as a normal rejection; any other exception escapes and stops the
  // fuzzer.
  try {
    decoder.reserveDictionary(dictionaryBits);
    decoder.decode(bits, method, outputSize, sink);
  } catch (const ace::Failure&) {
  }
}

template <class Record>
int32_t goOn(Record*) {
  return ACE_ANSWER_GO_ON;
}

void runArchive(const uint8_t* data, size_t size) {
  // Set up once per process; later inputs reuse the library state and the folder.
  static bool initialised = false;
  static std::string scratch;
  if (!initialised) {
    AceInitData init{};
    init.ErrorCallback = goOn<AceErrorRecord>;
    init.RequestCallback = goOn<AceRequestRecord>;
    init.StateCallback = goOn<AceStateRecord>;
    ACEInitDll(&init);
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char templ[] = "/tmp/ace-fuzz-XXXXXX";
    scratch = mkdtemp(templ);
    initialised = true;
  }
  const int fd = memfd_create("archive.ace", 0);
  if (fd < 0) return;
  if (write(fd, data, size) == static_cast<ssize_t>(size)) {
    // This path names the memory file only while fd stays open, so close comes last.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    AceExtractData options{};
    options.DestinationDir = scratch.c_str();
    ACEList(path.c_str(), &options);
    ACETest(path.c_str(), &options);
    ACEExtract(path.c_str(), &options);
    std::error_code ignored;
    // Empties the folder so one input's files don't affect the next.
    for (const auto& e : std::filesystem::directory_iterator(scratch, ignored)) std::filesystem::remove_all(e, ignored);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty input has no first byte to test and goes to runArchive.
  if (size > 0 && (data[0] & 1) != 0) {
    decodeRaw(data, size);
  } else {
    runArchive(data, size);
  }
  return 0;
}
