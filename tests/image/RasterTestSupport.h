// Helpers of the PNM, TGA, PCX and PSD tests: byte blocks from text, pixel
// access, and the judging of a decode against ffmpeg's or Pillow's pixels.
#pragma once

#include <initializer_list>
#include <string>

#include "ImageTestSupport.h"

// A sink that answers the cancel test with true once asked calls times.
class CancelAfter : public RecordingSink {
 public:
  explicit CancelAfter(int calls) : left_(calls) {}
  bool IsCancelled() override { return --left_ < 0; }

 private:
  int left_;
};

inline Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline void PutLE(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutBE(Bytes& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// Blue, green, red (and alpha for BGRA32) of one pixel as 0xAARRGGBB;
// alpha 0xFF for BGR24.
inline uint32_t PixelAt(LImageBuffer& image, int x, int y) {
  int bpp = image.format == kPixelBgra32 ? 4 : 3;
  const uint8_t* p = image.GetBits() + image.stride0 * y + x * bpp;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(bpp == 4 ? p[3] : 255) << 24;
}

inline void SetPixel(LImageBuffer& image, int x, int y, uint32_t argb) {
  int bpp = image.format == kPixelBgra32 ? 4 : 3;
  uint8_t* p = image.GetBits() + image.stride0 * y + x * bpp;
  for (int i = 0; i < bpp; ++i) p[i] = uint8_t(argb >> (8 * i));
}

// Makes a file with a tool (OUT stands for the path) once per build tree.
inline std::string ToolFixture(const std::string& name, const std::string& command) {
  std::string path = TestDir() + "/" + name;
  std::string cmd = command;
  size_t at = cmd.find("OUT");
  if (at != std::string::npos) cmd.replace(at, 3, "'" + path + "'");
  cmd = "sh -c \"" + cmd + "\"";  // pipes and redirections stay inside
  EXPECT_TRUE(RunTool(cmd)) << cmd;
  return path;
}

// Decodes a file with our codecs as the given type and compares with
// ffmpeg's (or Pillow's) decode; the largest channel difference, or -1.
inline int DifferenceFromJudge(const std::string& path, int32_t type, bool pillow, int32_t* depth = nullptr) {
  LImageBuffer ours;
  if (DecodeBytes(ReadFileBytes(path), type, ours, depth) != 0) return -1;
  int w = 0, h = 0;
  Bytes rgba = pillow ? PillowRgba(path, w, h) : FfmpegRgba(path, w, h);
  return MaxDifference(ours, rgba, w, h);
}

struct ToolCase {
  const char* name;
  const char* command;  // OUT stands for the file
  int allowed = 0;      // the largest channel difference accepted
};

// Each tool-made file decodes as the type to the judge's pixels.
inline void ExpectToolFilesMatchJudge(int32_t type, std::initializer_list<ToolCase> cases, bool pillow = false) {
  for (const ToolCase& c : cases) {
    int difference = DifferenceFromJudge(ToolFixture(c.name, c.command), type, pillow);
    EXPECT_GE(difference, 0) << c.name;
    EXPECT_LE(difference, c.allowed) << c.name;
  }
}

// Writes our encode of the picture and compares the judge's decode of it
// with the picture.
inline int JudgeOfOurFile(const LImageBuffer& picture, int32_t type, const std::string& name, bool pillow,
                          const LImageSaveOptions* options = nullptr) {
  Bytes file;
  if (EncodeBytes(picture, type, file, options) != 0) return -1;
  std::string path = TestDir() + "/" + name;
  WriteFileBytes(path, file);
  int w = 0, h = 0;
  Bytes rgba = pillow ? PillowRgba(path, w, h) : FfmpegRgba(path, w, h);
  return MaxDifference(const_cast<LImageBuffer&>(picture), rgba, w, h);
}
