/*
 * Loads bytes from a ByteSource as 32-bit words into a 64-bit window, counting the real bits so
 * that padding can be told from data.
 */
#include "ace/bit_reader.h"

#include "ace/unacev2.h"
#include "common/little_endian.h"

namespace ace {

namespace {
constexpr size_t kReadBlock = 1 << 16;
}

void corrupt() { throw Failure{ACE_ERROR_BROKEN_ARCHIVE}; }

BitReader::BitReader(ByteSource& source) : source_(source), buffer_(kReadBlock) {}

bool BitReader::fetchWord(uint32_t& word) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  int got = 0;
  while (got < 4) {
    if (pos_ == len_) {
      if (ended_) break;
      len_ = source_.read(buffer_.data(), buffer_.size());
      pos_ = 0;
      if (len_ == 0) {
        ended_ = true;
        break;
      }
    }
    bytes[got++] = buffer_[pos_++];
  }
  // A short last word is padded with zeros, which harms nothing.
  word = le::get32(bytes);
  realLeft_ += 8 * got;
  return got > 0;
}

void BitReader::refill() {
  // With 10 valid bits the new word moves up by 22 and lands right below them; above 32 it would
  // not fit.
  while (count_ <= 32) {
    uint32_t word;
    if (len_ - pos_ >= 4) {
      word = le::get32(buffer_.data() + pos_);
      pos_ += 4;
      realLeft_ += 32;
    } else {
      // At the end this gives a zero word and leaves realLeft_ unchanged.
      fetchWord(word);
    }
    bits_ |= static_cast<uint64_t>(word) << (32 - count_);
    count_ += 32;
  }
}

}  // namespace ace
