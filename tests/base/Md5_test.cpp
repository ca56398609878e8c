// MD5: the test suite of RFC 1321, the padding boundaries, and pieces fed in
// odd sizes agreeing with one update.
#include "base/digests/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hashes the message in one update. The buffer holds 32 hex digits and the closing NUL, and since
// the digits are ASCII, narrowing each unit to a char loses nothing.
std::string Md5Of(const std::string& message) {
  LMd5 md5;
  md5.Update(message.data(), static_cast<uint32_t>(message.size()));
  char16_t hex[33];
  md5.FinalHex(hex);
  return std::string(hex, hex + 32);
}

// Padding adds one marker byte and an 8-byte length. 55 + 1 + 8 = 64 just fills a block, while 56
// bytes come to 65 and spill into a second.
TEST(Md5, Rfc1321SuiteAndPaddingBoundaries) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // 55 bytes pad within the block; 56 and 64 need a second one.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Of(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
  std::string message;
  // Runs through every byte value four times, zeros included, so the hash must go by the length
  // and not stop at a NUL.
  for (int i = 0; i < 1024; ++i) message += static_cast<char>(i & 255);
  ASSERT_EQ(Md5Of(message), "b2ea9f7fcea831a4a63b213f41a8855b");
  // 63 and 65 shift the piece boundary against the 64-byte block on each update, 64 keeps them
  // aligned, and 300 spans several blocks and leaves a remainder.
  for (size_t piece : {1u, 7u, 63u, 64u, 65u, 300u}) {
    LMd5 md5;
    for (size_t at = 0; at < message.size(); at += piece) {
      // The last piece may be short: with pieces of 300, three full ones leave 124 bytes.
      size_t n = std::min(piece, message.size() - at);
      md5.Update(message.data() + at, static_cast<uint32_t>(n));
    }
    char16_t hex[33];
    md5.FinalHex(hex);
    EXPECT_EQ(std::string(hex, hex + 32), "b2ea9f7fcea831a4a63b213f41a8855b") << "pieces of " << piece;
    EXPECT_EQ(hex[32], 0);
  }
}

}  // namespace
