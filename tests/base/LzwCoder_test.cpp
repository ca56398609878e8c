// The GIF LZW coder: round trips, the exact code widths, the clear code at a
// full dictionary, damaged streams, cancellation and the memory check.
#include "base/bytes/LzwCoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "InjectedMemoryStatus.h"
#include "RecordingSink.h"
#include "base/bytes/MemoryWriter.h"

namespace {

LLzwCoder GifCoder(int32_t minimumCodeSize) {
  LLzwCoder coder;
  coder.initialWidth = minimumCodeSize + 1;
  coder.clearCode = 1 << minimumCodeSize;
  coder.endCode = (1 << minimumCodeSize) + 1;
  return coder;
}

std::vector<uint8_t> Bytes(const LStringA& text) {
  return std::vector<uint8_t>(text.data, text.data + text.length);
}

// Codes packed least significant bit first, each with its width.
std::vector<uint8_t> Pack(const std::vector<std::pair<uint32_t, int>>& codes) {
  std::vector<uint8_t> out;
  uint64_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    acc |= uint64_t(code) << bits;
    for (bits += width; bits >= 8; bits -= 8, acc >>= 8) out.push_back(static_cast<uint8_t>(acc));
  }
  if (bits) out.push_back(static_cast<uint8_t>(acc));
  return out;
}

uint32_t CodeAt(const std::vector<uint8_t>& bytes, uint64_t bit, int width) {
  uint32_t code = 0;
  for (int i = 0; i < width; ++i, ++bit) code |= uint32_t((bytes[bit >> 3] >> (bit & 7)) & 1) << i;
  return code;
}

struct Decoded {
  int32_t result;
  std::vector<uint8_t> bytes;
  uint64_t consumed;
};

Decoded Decode(LLzwCoder coder, const std::vector<uint8_t>& input, LProgressSink* sink = nullptr) {
  LStringA target;
  LMemoryWriter writer(&target);
  Decoded d{};
  d.result = coder.Decode(sink, input.data(), input.size(), &writer, &d.consumed);
  d.bytes = Bytes(target);
  return d;
}

std::vector<uint8_t> Encode(LLzwCoder coder, const std::vector<uint8_t>& input, int32_t* result) {
  LStringA out;
  *result = coder.Encode(nullptr, &out, input.data(), input.size());
  return Bytes(out);
}

TEST(LzwCoder, RoundTripsArbitraryData) {
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> inputs = {{42}, {0, 0}, {255, 0, 255}};
  for (size_t n : {10u, 1000u, 70000u}) {
    std::vector<uint8_t> noisy(n), runs(n);
    for (size_t i = 0; i < n; ++i) {
      noisy[i] = static_cast<uint8_t>(random());
      runs[i] = static_cast<uint8_t>((i / 37) % 5 + (random() % 16 == 0 ? 100 : 0));
    }
    inputs.push_back(noisy);
    inputs.push_back(runs);
  }
  for (const auto& input : inputs) {
    int32_t result;
    std::vector<uint8_t> packed = Encode(GifCoder(8), input, &result);
    ASSERT_EQ(result, 0);
    Decoded d = Decode(GifCoder(8), packed);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.bytes, input) << input.size() << " bytes";
    EXPECT_EQ(d.consumed, packed.size());
  }
  // Two-bit pixels (minimum code size 2), as a four-colour GIF holds them.
  std::vector<uint8_t> pixels(5000);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * i / 7) & 3);
  int32_t result;
  std::vector<uint8_t> packed = Encode(GifCoder(2), pixels, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Decode(GifCoder(2), packed).bytes, pixels);
}

TEST(LzwCoder, RunOfOneValueWidensWhenNextFreeCodePassesTheWidth) {
  // Clear 4, end 5, first free 6: the run emits a, aa, aaa, ... as 0, 6, 7, ...
  struct Case {
    size_t runLength;
    std::vector<std::pair<uint32_t, int>> codes;
  } cases[] = {
      {10, {{4, 3}, {0, 3}, {6, 3}, {7, 3}, {8, 4}, {5, 4}}},
      // 1 + 2 + ... + 12 bytes: the twelfth string is code 16, the first at 5 bits.
      {78,
       {{4, 3}, {0, 3}, {6, 3}, {7, 3}, {8, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}, {13, 4}, {14, 4}, {15, 4},
        {16, 5}, {5, 5}}},
  };
  for (const Case& c : cases) {
    int32_t result;
    std::vector<uint8_t> packed = Encode(GifCoder(2), std::vector<uint8_t>(c.runLength, 0), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(packed, Pack(c.codes)) << c.runLength << " bytes";
    EXPECT_EQ(Decode(GifCoder(2), packed).bytes, std::vector<uint8_t>(c.runLength, 0));
  }
}

TEST(LzwCoder, FullDictionaryEmitsClearCodeAndRestartsAtInitialWidth) {
  // Every emitted code adds one entry, so with first free code 258 the clear
  // code follows the 3837th code: 255 codes of 9 bits, 512 of 10, 1024 of 11
  // and 2046 of 12 after the leading 9-bit clear code.
  std::mt19937 random(11);
  std::vector<uint8_t> input(30000);
  for (auto& b : input) b = static_cast<uint8_t>(random());
  int32_t result;
  std::vector<uint8_t> packed = Encode(GifCoder(8), input, &result);
  ASSERT_EQ(result, 0);
  const uint64_t clearAt = 9 + 255 * 9 + 512 * 10 + 1024 * 11 + 2046 * 12;
  EXPECT_EQ(CodeAt(packed, clearAt, 12), 256u);
  EXPECT_LT(CodeAt(packed, clearAt + 12, 9), 256u);  // a root
  // The decoder resets its width at the clear code: the round trip shows the
  // encoder did too.
  EXPECT_EQ(Decode(GifCoder(8), packed).bytes, input);
}

TEST(LzwCoder, EndCodeAloneDecodesToNothing) {
  Decoded d = Decode(GifCoder(8), Pack({{257, 9}}));
  EXPECT_EQ(d.result, 0);
  EXPECT_TRUE(d.bytes.empty());
  EXPECT_EQ(d.consumed, 2u);

  // The end code stops reading before the bytes after it; running out of
  // input ends like the end code.
  std::vector<uint8_t> trailing = Pack({{256, 9}, {65, 9}, {257, 9}});
  trailing.insert(trailing.end(), {0xFF, 0xFF, 0xFF});
  d = Decode(GifCoder(8), trailing);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.bytes, std::vector<uint8_t>{65});
  EXPECT_EQ(d.consumed, 4u);
  d = Decode(GifCoder(8), Pack({{256, 9}, {65, 9}}));
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.bytes, std::vector<uint8_t>{65});
}

TEST(LzwCoder, DamagedStreamsFail) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, int>> codes;
  } cases[] = {
      // After the first code the next free code is 258: 259 is not defined yet.
      {"code above the next free code", {{256, 9}, {65, 9}, {259, 9}, {257, 9}}},
      {"first code not a root", {{256, 9}, {300, 9}, {257, 9}}},
      {"first code after a clear not a root", {{256, 9}, {65, 9}, {256, 9}, {258, 9}, {257, 9}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(GifCoder(8), Pack(c.codes)).result, 2) << c.what;
  // The code being defined is the previous string and its first byte.
  Decoded d = Decode(GifCoder(8), Pack({{256, 9}, {65, 9}, {258, 9}, {257, 9}}));
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.bytes, (std::vector<uint8_t>{65, 65, 65}));
}

TEST(LzwCoder, RefusesWhatItCannotCode) {
  int32_t result;
  EXPECT_TRUE(Encode(GifCoder(8), {}, &result).empty());
  EXPECT_EQ(result, 2);
  // A byte that is not a root of a two-bit alphabet could never be read back.
  EXPECT_TRUE(Encode(GifCoder(2), {1, 2, 4}, &result).empty());
  EXPECT_EQ(result, 2);
  LLzwCoder wide = GifCoder(8);
  wide.initialWidth = 13;
  EXPECT_EQ(Decode(wide, Pack({{257, 9}})).result, 2);
  Encode(wide, {1}, &result);
  EXPECT_EQ(result, 2);
  // A failed output write.
  LMemoryWriter detached;
  std::vector<uint8_t> packed = Pack({{256, 9}, {65, 9}, {257, 9}});
  uint64_t consumed = 99;
  EXPECT_EQ(GifCoder(8).Decode(nullptr, packed.data(), packed.size(), &detached, &consumed), 2);
}

TEST(LzwCoder, CancelledSinkStopsBothDirections) {
  std::vector<uint8_t> input(1000, 7);
  input[500] = 9;
  LStringA packed;
  RecordingSink running;
  ASSERT_EQ(GifCoder(8).Encode(&running, &packed, input.data(), input.size()), 0);
  ASSERT_FALSE(running.progress.empty());
  EXPECT_LT(running.progress.back(), 1.0);

  RecordingSink cancelled;
  cancelled.cancelled = true;
  LStringA out;
  EXPECT_EQ(GifCoder(8).Encode(&cancelled, &out, input.data(), input.size()), 1);
  EXPECT_EQ(out.length, 0u);
  std::vector<uint8_t> bytes(packed.data, packed.data + packed.length);
  EXPECT_EQ(Decode(GifCoder(8), bytes, &cancelled).result, 1);
}

TEST(LzwCoder, LargeInputBeyondMemoryLeftReadsAsEmpty) {
  std::vector<uint8_t> input(2000000, 0);  // read whole, every code is a root 0 or a defined code
  {
    InjectedMemoryStatus low(3000000, 3000000);  // half of it is below the input
    Decoded d = Decode(GifCoder(8), input);
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.bytes.empty());
    EXPECT_EQ(d.consumed, 0u);
  }
  InjectedMemoryStatus plenty(uint64_t(1) << 34, uint64_t(1) << 34);
  EXPECT_FALSE(Decode(GifCoder(8), input).bytes.empty());
}

}  // namespace
