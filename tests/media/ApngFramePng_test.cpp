// One APNG frame as a standalone PNG: data chunks joined into one IDAT,
// the frame's own size in IHDR, header chunks kept, truncation refused.
#include "media/apng/ApngFramePng.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "Utf.h"
#include "base/files/BufferedFile.h"
#include "media/apng/ApngReader.h"

namespace {

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Appends length, type, data and CRC. The CRC covers type and data but not the length, so it
// starts at the position noted after the length was written.
void AddChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Be32(out, uint32_t(data.size()));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Be32(out, PngCrc32(&out[at], 4 + data.size()));
}

uint32_t ReadBe(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A whole IHDR chunk: 4 bytes length, 4 type, 13 data and 4 CRC. It describes a 64 x 48 canvas
// with bit depth 8 and colour type 3. The size differs from the 20 x 10 frame, so a copied canvas
// size would show.
const uint8_t kIhdr[25] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 64, 0, 0, 0, 48, 8, 3, 0, 0, 0, 0, 0, 0, 0};

// Writes the bytes to a file named after the process, so parallel runs do not collide, and deletes
// it when the object goes out of scope.
struct LFrameFile {
  std::string path;
  uint64_t size = 0;
  explicit LFrameFile(const std::vector<uint8_t>& bytes, const char* name) {
    path = testing::TempDir() + "/framepng" + std::to_string(getpid()) + name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything opens it for reading.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size = bytes.size();
  }
  ~LFrameFile() { unlink(path.c_str()); }
};

// The chunks after a frame's fcTL: three fdAT parts, then the next fcTL.
std::vector<uint8_t> FrameChunks(bool truncated) {
  std::vector<uint8_t> out;
  uint32_t sequence = 5;
  for (const std::vector<uint8_t>& part : {std::vector<uint8_t>{1, 2, 3}, {4, 5}, {6}}) {
    std::vector<uint8_t> data;
    // fdAT data begins with a 4-byte sequence number that IDAT does not have; it must be stripped
    // from each part when they are joined.
    Be32(data, sequence++);
    data.insert(data.end(), part.begin(), part.end());
    AddChunk(out, "fdAT", data);
  }
  if (truncated) return out;
  AddChunk(out, "fcTL", std::vector<uint8_t>(26, 0));
  return out;
}

TEST(ApngFramePng, ThreeFdatChunksBecomeOneIdat) {
  LFrameFile file(FrameChunks(false), "a");
  LBufferedFile in;
  ASSERT_TRUE(in.Open(U16(file.path).c_str(), 1000));
  std::vector<uint8_t> plte;
  AddChunk(plte, "PLTE", {0, 0, 0, 255, 255, 255});
  std::vector<uint8_t> png;
  ASSERT_TRUE(BuildApngFramePng(in, file.size, kIhdr, 20, 10, plte.data(), plte.size(), png));
  // The 57 fixed bytes are 8 signature, 25 IHDR, 12 around the IDAT data and 12 IEND; the 6 are
  // the joined data. With an 18-byte palette chunk the total is 81.
  ASSERT_EQ(png.size(), 6 + plte.size() + 57);
  EXPECT_EQ(ReadBe(png, 16), 20u) << "IHDR carries the frame's width";
  EXPECT_EQ(ReadBe(png, 20), 10u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 3);
  EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE") << "palette between IHDR and IDAT";
  // IDAT starts after the signature (8), IHDR (25) and the palette chunk, here at 51.
  const size_t idat = 33 + plte.size();
  EXPECT_EQ(ReadBe(png, idat), 6u);
  EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
  EXPECT_EQ(std::vector<uint8_t>(png.begin() + idat + 8, png.begin() + idat + 14),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  // The CRC runs over 4 type bytes and 6 data bytes and is stored right after them, 4 + 4 + 6 = 14
  // bytes into the chunk.
  EXPECT_EQ(ReadBe(png, idat + 14), PngCrc32(&png[idat + 4], 10));
  const std::vector<uint8_t> iend = {0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(std::vector<uint8_t>(png.end() - 12, png.end()), iend);
  uint8_t next[8];
  // The builder had to read the fcTL header to learn that the frame was over, so it must step back
  // for the next caller to find that chunk whole.
  ASSERT_EQ(in.Read(next, 8), 8u);
  EXPECT_EQ(std::string(next + 4, next + 8), "fcTL") << "left at the next frame";
}

// Without a following fcTL or IEND the frame may be incomplete. The call must fail and leave the
// output empty, not hand over the part already joined.
TEST(ApngFramePng, FileEndingBeforeFctlOrIendFails) {
  LFrameFile file(FrameChunks(true), "b");
  LBufferedFile in;
  ASSERT_TRUE(in.Open(U16(file.path).c_str(), 1000));
  std::vector<uint8_t> png;
  EXPECT_FALSE(BuildApngFramePng(in, file.size, kIhdr, 20, 10, nullptr, 0, png));
  EXPECT_TRUE(png.empty());
}

}  // namespace
