/*
 * Encrypts and decrypts 8-byte blocks in place with tables made from a password. The constructor
 * derives five key words, mixes them into p_ and then replaces p_ and s_ with the cipher's own
 * output. The chain is carried from call to call, so one object has to take an entry's data in
 * order and in one direction.
 */
#include "ace/blowfish.h"

#include <cstring>

#include "ace/blowfish_tables.h"
#include "common/little_endian.h"

namespace ace {

namespace {

constexpr size_t kPasswordMaximum = 50;
constexpr size_t kLengthFieldOffset = 60;

uint32_t rotl(uint32_t v, int n) { return v << n | v >> (32 - n); }

}  // namespace

void BlowfishCbc::deriveKey(std::string_view password, uint32_t key[5]) {
  // Bytes after the 50th are ignored, which keeps the 0x80 mark, at offset 50 at the latest, clear
  // of the length field.
  const size_t len = password.size() < kPasswordMaximum ? password.size() : kPasswordMaximum;
  unsigned char block[64] = {};
  std::memcpy(block, password.data(), len);
  block[len] = 0x80;
  // The length is stored in bits: 8 bytes give 64.
  le::put32(block + kLengthFieldOffset, static_cast<uint32_t>(len * 8));
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = le::get32(block + 4 * t);
  // The original SHA expansion, without SHA-1's rotation.
  for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
  const uint32_t init[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  uint32_t a = init[0], b = init[1], c = init[2], d = init[3], e = init[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const uint32_t tmp = rotl(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = tmp;
  }
  key[0] = init[0] + a;
  key[1] = init[1] + b;
  key[2] = init[2] + c;
  key[3] = init[3] + d;
  key[4] = init[4] + e;
}

BlowfishCbc::BlowfishCbc(std::string_view password) {
  std::memcpy(p_, kBlowfishP, sizeof p_);
  std::memcpy(s_, kBlowfishS, sizeof s_);
  uint32_t key[5];
  deriveKey(password, key);
  // The five words repeat over the 18 entries: p_[5] takes key[0] again and p_[17] takes key[2].
  for (int i = 0; i < 18; ++i) p_[i] ^= key[i % 5];
  // Both halves run on through p_ and s_ without a reset, and each call already uses the entries
  // replaced so far, so the order of these loops is fixed.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    encryptBlock(l, r);
    p_[i] = l;
    p_[i + 1] = r;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      encryptBlock(l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

void BlowfishCbc::encryptBlock(uint32_t& l, uint32_t& r) const {
  for (int i = 0; i < 16; ++i) {
    l ^= p_[i];
    r ^= f(l);
    const uint32_t t = l;
    l = r;
    r = t;
  }
  // Undoes the last round's swap while the two remaining subkeys are applied.
  const uint32_t t = l;
  l = r ^ p_[17];
  r = t ^ p_[16];
}

// The same rounds with the subkeys in reverse order, from p_[17] down to p_[0].
void BlowfishCbc::decryptBlock(uint32_t& l, uint32_t& r) const {
  for (int i = 17; i > 1; --i) {
    l ^= p_[i];
    r ^= f(l);
    const uint32_t t = l;
    l = r;
    r = t;
  }
  const uint32_t t = l;
  l = r ^ p_[0];
  r = t ^ p_[1];
}

void BlowfishCbc::decrypt(unsigned char* data, size_t size) {
  for (size_t at = 0; at + 8 <= size; at += 8) {
    // Kept aside because the block is overwritten in place and its cipher words are the chain for
    // the next one.
    const uint32_t cl = le::get32(data + at);
    const uint32_t cr = le::get32(data + at + 4);
    uint32_t l = cl, r = cr;
    decryptBlock(l, r);
    le::put32(data + at, l ^ chainL_);
    le::put32(data + at + 4, r ^ chainR_);
    chainL_ = cl;
    chainR_ = cr;
  }
}

void BlowfishCbc::encrypt(unsigned char* data, size_t size) {
  for (size_t at = 0; at + 8 <= size; at += 8) {
    uint32_t l = le::get32(data + at) ^ chainL_;
    uint32_t r = le::get32(data + at + 4) ^ chainR_;
    encryptBlock(l, r);
    le::put32(data + at, l);
    le::put32(data + at + 4, r);
    chainL_ = l;
    chainR_ = r;
  }
}

}  // namespace ace
