/*
 * Checks the load and store helpers for 16- to 64-bit integers in both byte orders, and the
 * four-character codes built on the same orders. One fixed byte pattern serves as the input of the
 * loads and the expected output of the stores, so both directions are held to the same bytes.
 */
#include "base/bytes/ByteOrder.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

const uint8_t kBytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Each width in each order against the bytes written out by hand, and the
// store giving back exactly those bytes.
TEST(ByteOrder, LoadsAndStoresEachWidthInEachOrder) {
  EXPECT_EQ(LoadLE16(kBytes), 0x2301u);
  EXPECT_EQ(LoadLE32(kBytes), 0x67452301u);
  EXPECT_EQ(LoadLE64(kBytes), 0xEFCDAB8967452301ull);
  EXPECT_EQ(LoadBE16(kBytes), 0x0123u);
  EXPECT_EQ(LoadBE24(kBytes), 0x012345u);
  EXPECT_EQ(LoadBE32(kBytes), 0x01234567u);
  EXPECT_EQ(LoadBE64(kBytes), 0x0123456789ABCDEFull);

  struct Store {
    void (*store)(uint8_t*);
    int width;
  } stores[] = {
      {[](uint8_t* p) { StoreLE16(p, 0x2301); }, 2},
      {[](uint8_t* p) { StoreLE32(p, 0x67452301u); }, 4},
      {[](uint8_t* p) { StoreLE64(p, 0xEFCDAB8967452301ull); }, 8},
      {[](uint8_t* p) { StoreBE16(p, 0x0123); }, 2},
      {[](uint8_t* p) { StoreBE32(p, 0x01234567u); }, 4},
      {[](uint8_t* p) { StoreBE64(p, 0x0123456789ABCDEFull); }, 8},
  };
  for (const Store& s : stores) {
    uint8_t out[9];
    // The filler shows overruns: after a store of `width` bytes, out[width] must still be 0x5A.
    // The array has 9 bytes so that this guard exists for the 8-byte stores too.
    std::memset(out, 0x5A, sizeof out);
    s.store(out);
    EXPECT_EQ(std::memcmp(out, kBytes, s.width), 0) << s.width << " bytes";
    EXPECT_EQ(out[s.width], 0x5A) << "wrote past " << s.width << " bytes";
  }
}

TEST(ByteOrder, FourCharacterCodesSpellTheirBytes) {
  uint8_t out[4];
  StoreLE32(out, FourCC("RIFF"));
  EXPECT_EQ(std::memcmp(out, "RIFF", 4), 0);
  StoreBE32(out, FourCCBE("moov"));
  EXPECT_EQ(std::memcmp(out, "moov", 4), 0);
  EXPECT_EQ(LoadBE32(reinterpret_cast<const uint8_t*>("avc1")), FourCCBE("avc1"));
  // The literal is split because a hex escape takes in every hex digit that follows, and a, b and
  // c are hex digits. The first character lands in the lowest byte of the code.
  EXPECT_EQ(FourCC("\xFF" "abc") & 0xFFu, 0xFFu);
}

}  // namespace
