/*
 * Runs SHA-256, SHA-1 and HMAC-SHA-1 against known digests, and SHA-256 also against itself with
 * the input cut up differently. One table of messages serves both hashes. SHA-256 has two
 * implementations behind a shared switch, so the parameterized tests run once for each and the
 * fixture puts the switch back afterwards. The contexts go one way: input, then Finish, then
 * reading the digest; input after Finish is an error that the tests provoke.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/digests/DigestText.h"
#include "base/digests/Sha1.h"
#include "base/digests/Sha256.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 15];
  }
  return s;
}

// At 56 bytes the 0x80 mark and the 8-byte length no longer fit: 56 + 1 + 8 = 65, against 64 in a
// block.
const std::string k56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct DigestCase {
  std::string message;
  const char* sha256;
  const char* sha1;
};

// FIPS 180 examples plus the padding boundaries (55 bytes pad in one block,
// 56 and 64 need a second).
const std::vector<DigestCase>& Cases() {
  // Built on the first call and kept, so the million-byte message is made once.
  static const std::vector<DigestCase> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {k56, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
       "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",
       "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb",
       "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  return cases;
}

// Runs every SHA-256 case once with the CPU's SHA instructions (when the
// machine has them) and once with the portable rounds.
class Sha256Paths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Sha256ForcePortableForTesting(GetParam()); }
  // The switch outlives the test object; left on, it would send later tests down the portable
  // path.
  void TearDown() override { Sha256ForcePortableForTesting(false); }
};

TEST_P(Sha256Paths, MatchesPublishedVectorsInBothTextForms) {
  // Without this skip, the second run would repeat the portable path and report it as the CPU one.
  if (!GetParam() && !Sha256UsesCpuExtensions()) GTEST_SKIP() << "no SHA extensions on this CPU";
  for (const DigestCase& c : Cases()) {
    char narrow[65];
    char16_t wide[65];
    Sha256HexA(c.message.c_str(), narrow);
    Sha256HexW(c.message.c_str(), wide);
    EXPECT_STREQ(narrow, c.sha256) << c.message.size() << " bytes";
    EXPECT_EQ(std::u16string(wide), std::u16string(c.sha256, c.sha256 + 64));
  }
}

TEST_P(Sha256Paths, PiecewiseUpdatesEqualOneUpdate) {
  // Odd piece sizes cross the block buffer in every phase.
  std::string message;
  for (int i = 0; i < 1024; ++i) message += static_cast<char>(i & 255);
  LSha256 whole;
  whole.Update(message.data(), message.size());
  whole.Finish();
  // 63, 64 and 65 lie around the 64-byte block; 200 spans three blocks and leaves 8 bytes over, so
  // the fill level of the buffer keeps shifting.
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    LSha256 parts;
    for (size_t at = 0; at < message.size(); at += piece)
      ASSERT_TRUE(parts.Update(message.data() + at, std::min(piece, message.size() - at)));
    parts.Finish();
    uint8_t a[32], b[32];
    whole.DigestBytes(a);
    parts.DigestBytes(b);
    EXPECT_EQ(Hex(a, 32), "785b0751fc2c53dc14a4ce3d800e69ef9ce1009eb327ccf458afe09c242c26c9");
    EXPECT_EQ(Hex(b, 32), Hex(a, 32)) << "piece " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Digest, Sha256Paths, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Portable" : "CpuExtensions"; });

TEST(LSha256, RefusesInputAfterFinishAndPastTheLengthLimit) {
  LSha256 done;
  done.Finish();
  EXPECT_FALSE(done.Update("x", 1));

  LSha256 huge;
  // The length is set by hand because that much input cannot be fed. The two words together make
  // 2^61 - 16 bytes. The limit exists because SHA-256 stores the length as a 64-bit count of bits,
  // and 2^61 * 8 would overflow it.
  huge.lengthHigh = 0x1FFFFFFF;
  huge.lengthLow = 0xFFFFFFF0;
  EXPECT_TRUE(huge.Update("0123456789abcde", 15));  // exactly 2^61 - 1 bytes
  EXPECT_FALSE(huge.Update("x", 1));
  EXPECT_TRUE(huge.corrupted);
  huge.Finish();
  // A corrupted context yields an all-zero hash, not a digest of part of the input.
  for (uint32_t word : huge.hash) EXPECT_EQ(word, 0u);
}

TEST(LSha1Context, MatchesPublishedVectors) {
  for (const DigestCase& c : Cases()) {
    LSha1Context context;
    context.Input(c.message.data(), c.message.size());
    ASSERT_TRUE(context.Finish());
    char text[41];
    WordsToHex(text, context.hash, 20);
    EXPECT_STREQ(text, c.sha1) << c.message.size() << " bytes";
  }
}

TEST(LSha1Context, InputAfterTheDigestCorruptsTheContext) {
  LSha1Context context;
  context.Input("abc", 3);
  context.Finish();
  // The misuse is recorded in corrupted, and that makes the second Finish return false.
  context.Input("d", 1);
  EXPECT_TRUE(context.corrupted);
  EXPECT_FALSE(context.Finish());
}

std::string Hmac(const std::string& key, const std::string& message) {
  // HmacSha1 writes a zero after the 20 digest bytes, so out needs 21. The 0x55 shows that this
  // last byte really is written.
  uint8_t out[21];
  out[20] = 0x55;
  HmacSha1(message.data(), message.size(), key.data(), key.size(), out);
  EXPECT_EQ(out[20], 0);
  return Hex(out, 20);
}

// The 80-byte keys exceed the 64-byte block and take the path that hashes the key first. The
// truncation case is compared at its full 20 bytes.
TEST(HmacSha1, MatchesRfc2202) {
  std::string key4;
  for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
  struct {
    std::string key, message;
    const char* mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {key4, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hmac(c.key, c.message), c.mac) << c.message;
}

TEST(HmacSha1, LongKeyEqualsItsDigestAsKey) {
  std::string key(65, 'k');
  LSha1Context keyHash;
  keyHash.Input(key.data(), key.size());
  keyHash.Finish();
  uint8_t digest[20];
  keyHash.DigestBytes(digest);
  EXPECT_EQ(Hmac(key, "message"), Hmac(std::string(reinterpret_cast<char*>(digest), 20), "message"));
}

TEST(HmacSha1, SignsTheWholeOfALongMessage) {
  // A 5000-byte base string: every byte counts, including those past 4032.
  std::string message;
  for (int i = 0; i < 5000; ++i) message += static_cast<char>((i * 7) & 255);
  EXPECT_EQ(Hmac("key", message), "60757aae43b2899a94105ae675f680e8e818be79");
  std::string changedTail = message;
  // Flips one bit of the last byte; a MAC that stopped early would not change.
  changedTail[4999] ^= 1;
  EXPECT_NE(Hmac("key", changedTail), Hmac("key", message));
}

}  // namespace
