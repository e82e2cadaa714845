// ACE's Blowfish: 16 rounds in CBC mode with a zero IV, little-endian
// words, a changed first S-box, and a key from one SHA compression of the
// password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ace {

class BlowfishCbc {
 public:
  // A fresh cipher and chain for one entry.
  explicit BlowfishCbc(std::string_view password);
  // size: a multiple of 8
  void decrypt(unsigned char* data, size_t size);
  // The packer's direction (used by the test archives' writer).
  void encrypt(unsigned char* data, size_t size);

  // The five key words derived from the password.
  static void deriveKey(std::string_view password, uint32_t key[5]);

 private:
  void encryptBlock(uint32_t& l, uint32_t& r) const;
  void decryptBlock(uint32_t& l, uint32_t& r) const;
  uint32_t f(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }

  uint32_t p_[18];
  uint32_t s_[4][256];
  uint32_t chainL_ = 0;
  uint32_t chainR_ = 0;
};

}  // namespace ace
