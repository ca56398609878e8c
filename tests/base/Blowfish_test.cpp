/*
 * Checks Blowfish key setup and single-block encryption against known results. A block travels as
 * two 32-bit halves, changed in place, with the first four bytes in the left half. Byte keys go in
 * directly, wide keys are converted first, and an empty or null key must change nothing.
 */
#include "base/digests/Blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

uint32_t BigEndian(const uint8_t* p) {
  // Widening before the shift keeps a first byte of 0x80 or more out of the sign bit of an int.
  // "BLOW" becomes 0x424C4F57.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

TEST(Blowfish, PublishedVectors) {
  // Eric Young's set: 8-byte key, clear block, enciphered block.
  struct {
    uint64_t key, clear, cipher;
  } cases[] = {
      {0x0000000000000000, 0x0000000000000000, 0x4EF997456198DD78},
      {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x51866FD5B85ECB8A},
      {0x3000000000000000, 0x1000000000000001, 0x7D856F9A613063F2},
      {0x1111111111111111, 0x1111111111111111, 0x2466DD878B963C9D},
      {0x0123456789ABCDEF, 0x1111111111111111, 0x61F9C3802281B096},
      {0xFEDCBA9876543210, 0x0123456789ABCDEF, 0x0ACEAB0FC6A0A28D},
  };
  // One state serves all cases, so each key setup must replace whatever the previous key left.
  auto state = std::make_unique<LBlowfishState>();
  for (const auto& c : cases) {
    uint8_t key[8];
    // Takes the key from its highest byte down: 0x0123456789ABCDEF starts with 01, shifted by 56,
    // and ends with EF, shifted by 0.
    for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(c.key >> (56 - 8 * i));
    BlowfishSetKeyBytes(state.get(), key, 8);
    uint32_t left = static_cast<uint32_t>(c.clear >> 32), right = static_cast<uint32_t>(c.clear);
    BlowfishEncryptBlock(state.get(), &left, &right);
    EXPECT_EQ((uint64_t(left) << 32) | right, c.cipher);
    // Works on the halves just encrypted, so it must restore the clear block.
    BlowfishDecryptBlock(state.get(), &left, &right);
    EXPECT_EQ((uint64_t(left) << 32) | right, c.clear);
  }
}

TEST(Blowfish, WideKeysGoThroughUtf8) {
  auto state = std::make_unique<LBlowfishState>();
  BlowfishSetKey(state.get(), u"abcdefghijklmnopqrstuvwxyz");
  const uint8_t* text = reinterpret_cast<const uint8_t*>("BLOWFISH");
  uint32_t left = BigEndian(text), right = BigEndian(text + 4);
  BlowfishEncryptBlock(state.get(), &left, &right);
  EXPECT_EQ(left, 0x324ED0FEu);
  EXPECT_EQ(right, 0xF413A203u);

  // The key cycles over as many bytes as it has UTF-16 units: 9 of the 10
  // UTF-8 bytes of this key.
  BlowfishSetKey(state.get(), u"Schl\u00fcssel");
  text = reinterpret_cast<const uint8_t*>("12345678");
  left = BigEndian(text);
  right = BigEndian(text + 4);
  BlowfishEncryptBlock(state.get(), &left, &right);
  EXPECT_EQ((uint64_t(left) << 32) | right, 0x1c6be359e2b05ce4u);
}

TEST(Blowfish, EmptyKeyLeavesTheStateUntouched) {
  auto state = std::make_unique<LBlowfishState>();
  // A pattern no key setup is expected to leave; checking the first p word and the last s word
  // samples both tables.
  std::memset(state.get(), 0x5A, sizeof *state);
  BlowfishSetKey(state.get(), u"");
  BlowfishSetKey(state.get(), nullptr);
  EXPECT_EQ(state->p[0], 0x5A5A5A5Au);
  EXPECT_EQ(state->s[3][255], 0x5A5A5A5Au);
}

}  // namespace
