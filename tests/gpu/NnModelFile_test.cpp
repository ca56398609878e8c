// ".nn" model files: what the writer writes reads back unit for unit, items
// in either order and unknown chunks between layers are taken, other kinds
// and versions are refused, and every damaged or oversized length is
// refused without reading past the file or allocating beyond the cap.
#include "gpu/NnModelFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"

namespace {

// Writes the low byte first by shifting, so the files come out the same whatever the byte order of
// the host.
std::string U16le(uint16_t v) { return std::string{char(v & 255), char(v >> 8)}; }
std::string U32le(uint32_t v) { return U16le(uint16_t(v & 0xFFFF)) + U16le(uint16_t(v >> 16)); }
// The value is made unsigned before the shift, so negative lengths such as -4 are written as their
// two's complement bits.
std::string I64le(int64_t v) { return U32le(uint32_t(uint64_t(v) & 0xFFFFFFFF)) + U32le(uint32_t(uint64_t(v) >> 32)); }

// Stands for "use the real payload size". It can't be 0 or -1, since tests must be able to put
// wrong lengths, negative ones included, into a header.
constexpr int64_t kPayloadLength = INT64_MIN;

// A chunk whose header gives the payload's length unless told another.
std::string Chunk(uint16_t tag, uint16_t type, const std::string& payload, int64_t length = kPayloadLength) {
  // The header takes 12 bytes: tag, type and a 64-bit length that counts the payload without the
  // header.
  return U16le(tag) + U16le(type) + I64le(length == kPayloadLength ? int64_t(payload.size()) : length) + payload;
}

std::string Floats(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) {
    uint32_t bits;
    // Copies the bit pattern; a cast would convert 1.5 to the integer 1.
    std::memcpy(&bits, &v, 4);
    out += U32le(bits);
  }
  return out;
}

std::string ModelFile(const std::string& content, uint16_t version = 1, uint32_t kind = 45) {
  // Twelve bytes of file header, then one root chunk with tag 0 around all the layers, then the
  // four opening letters again as a trailer.
  return "lsdf" + U16le(version) + U32le(kind) + U16le(1) + Chunk(0, 0, content) + "lsdf";
}

class NnModelFile : public ::testing::Test {
 protected:
  int32_t Read(const std::string& bytes, std::vector<LNnModelLayer>* layers, uint64_t cap = 1000) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(scratch.Native("m.nn"), std::ios::binary) << bytes;
    return ReadNnModelFile(scratch.Path("m.nn").c_str(), cap, layers);
  }
  ScratchFolder scratch;
};

TEST_F(NnModelFile, WhatIsWrittenReadsBack) {
  std::vector<LNnModelLayer> layers(2);
  layers[0].units.resize(2);
  layers[0].units[0].weights = {1.5f, -2.0f, 0.25f};
  layers[0].units[0].bias = 0.5f;
  layers[0].units[0].hasBias = true;
  layers[0].units[1].weights = {3.0f};
  layers[1].units.resize(1);
  // A unit without weights has to come back as a unit and not vanish.
  layers[1].units[0].weights = {};
  std::u16string path = scratch.Path("w.nn");
  ASSERT_TRUE(WriteNnModelFile(path.c_str(), layers));
  std::vector<LNnModelLayer> read;
  ASSERT_EQ(ReadNnModelFile(path.c_str(), 100, &read), 0);
  ASSERT_EQ(read.size(), 2u);
  ASSERT_EQ(read[0].units.size(), 2u);
  EXPECT_EQ(read[0].units[0].weights, layers[0].units[0].weights);
  EXPECT_TRUE(read[0].units[0].hasBias);
  EXPECT_EQ(read[0].units[0].bias, 0.5f);
  EXPECT_EQ(read[0].units[1].weights, std::vector<float>{3.0f});
  EXPECT_FALSE(read[0].units[1].hasBias);
  EXPECT_EQ(read[1].units.size(), 1u);
  // The same layers give the same bytes.
  std::u16string again = scratch.Path("w2.nn");
  ASSERT_TRUE(WriteNnModelFile(again.c_str(), layers));
  std::ifstream a(scratch.Native("w.nn"), std::ios::binary), b(scratch.Native("w2.nn"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(NnModelFile, ItemsInEitherOrderAndUnknownChunksAreTaken) {
  // In these files 2000 is a layer, 2001 a unit inside it, 1006 the unit's weights and 1007 its
  // bias. The two units differ only in the order of the last two.
  const std::string unitA = Chunk(2001, 0, Chunk(1006, 7, Floats({1, 2})) + Chunk(1007, 4, Floats({0.5f})));
  const std::string unitB = Chunk(2001, 0, Chunk(1007, 4, Floats({0.5f})) + Chunk(1006, 7, Floats({1, 2})));
  std::vector<LNnModelLayer> layers;
  // The reader steps over tag 3000 by its length of 3 and finds the next layer right behind it.
  ASSERT_EQ(Read(ModelFile(Chunk(2000, 0, unitA) + Chunk(3000, 7, "xyz") + Chunk(2000, 0, unitB)), &layers), 0);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].units[0].weights, layers[1].units[0].weights);
  EXPECT_EQ(layers[0].units[0].bias, layers[1].units[0].bias);
  // A root with no layer is a model with no layers.
  EXPECT_EQ(Read(ModelFile(""), &layers), 0);
  // The vector still held the two layers read above, so a successful read replaces the old
  // contents instead of adding to them.
  EXPECT_TRUE(layers.empty());
}

TEST_F(NnModelFile, DamagedOrOversizedFilesAreRefused) {
  const std::string unit = Chunk(2001, 0, Chunk(1006, 7, Floats({1, 2, 3})));
  std::vector<LNnModelLayer> layers;
  // A cap of 3 is too small for three floats because layers and units count as well. The whole
  // file is 76 bytes; cutting it at 40 ends it inside the unit's header, after tag and type but
  // before the length. A payload of 5 bytes is one float and a stray byte.
  struct Case {
    const char* what;
    std::string bytes;
    uint64_t cap;
  } cases[] = {
      {"kind 44", ModelFile(Chunk(2000, 0, unit), 1, 44), 1000},
      {"version 2", ModelFile(Chunk(2000, 0, unit), 2), 1000},
      {"weights longer than their unit",
       ModelFile(Chunk(2000, 0, Chunk(2001, 0, Chunk(1006, 7, Floats({1, 2, 3}), int64_t{1} << 40)))), 1000},
      {"weights longer than the file", ModelFile(Chunk(2000, 0, Chunk(2001, 0, U16le(1006) + U16le(7) +
                                                                   I64le(int64_t{1} << 62)))), 1000},
      {"a negative length", ModelFile(Chunk(2000, 0, Chunk(2001, 0, Chunk(1006, 7, "", -4)))), 1000},
      {"weights not whole floats", ModelFile(Chunk(2000, 0, Chunk(2001, 0, Chunk(1006, 7, "abcde")))), 1000},
      {"more floats than the cap", ModelFile(Chunk(2000, 0, unit)), 3},
      {"a cut file", ModelFile(Chunk(2000, 0, unit)).substr(0, 40), 1000},
      {"no trailer", ModelFile(Chunk(2000, 0, unit)).substr(0, ModelFile(Chunk(2000, 0, unit)).size() - 4), 1000},
  };
  for (const Case& c : cases) {
    // Refused content and a file that can't be opened both give 2, and a refusal leaves no partly
    // read layers behind.
    EXPECT_EQ(Read(c.bytes, &layers, c.cap), 2) << c.what;
    EXPECT_TRUE(layers.empty()) << c.what;
  }
  EXPECT_EQ(Read(ModelFile(Chunk(2000, 0, unit)), &layers, 5), 0);  // 3 floats, a layer and a unit
  EXPECT_EQ(ReadNnModelFile(scratch.Path("absent.nn").c_str(), 1000, &layers), 2);
}

}  // namespace
