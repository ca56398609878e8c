// ".cube" tables: what the parser accepts, where the sizes are clamped, the
// domain and the strength, and the node. FFmpeg's lut3d (tetrahedral) and
// lut1d (linear) judge the two kinds of table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "NodeTestSupport.h"
#include "ScratchFolder.h"
#include "effects/ColorLookupTableFilter.h"
#include "effects/CubeLut.h"
#include "effects/LookFilterEffects.h"

namespace {

// A 3D table text of size n; each entry f(r, g, b) with r fastest.
template <typename F>
std::string Table3D(int n, F f, uint64_t lines) {
  // n must be at least 2, since the entries divide by n - 1. The limit on lines is tested in the
  // innermost loop, which is enough: once it is reached, the outer loops run on without adding
  // text.
  std::string t = "TITLE \"test\"\n# made here\nLUT_3D_SIZE " + std::to_string(n) + "\n\n";
  uint64_t written = 0;
  char line[96];
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n && written < lines; ++r, ++written) {
        double out[3];
        f(r / double(n - 1), g / double(n - 1), b / double(n - 1), out);
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", out[0], out[1], out[2]);
        t += line;
      }
  return t;
}

void Identity(double r, double g, double b, double* out) { out[0] = r, out[1] = g, out[2] = b; }

// Each output mixes two inputs, so swapped axes would show. Blue reaches 1.1 at r = 1, b = 0,
// which also brings entries above 1 into the comparison.
void Graded(double r, double g, double b, double* out) {
  out[0] = std::min(1.0, 0.8 * r * r + 0.2 * g);
  out[1] = std::sqrt(g) * 0.9 + 0.1 * b;
  out[2] = 1.0 - 0.7 * b + 0.1 * r;
}

TEST(CubeLutTest, ParserSizesAndCompleteness) {
  {
    LCubeLut none;
    // Data without a size line is refused.
    EXPECT_FALSE(none.Parse("0 0 0\n1 1 1\n"));
  }
  const uint64_t full = 33ull * 33 * 33;
  // 33 * 33 * 33 is 35937 entries. One line too few must fail, and the loaded flag has to agree
  // with the return value.
  for (uint64_t lines : {full - 1, full}) {
    LCubeLut lut;
    EXPECT_EQ(lut.Parse(Table3D(33, Identity, lines).c_str()), lines == full);
    EXPECT_EQ(lut.loaded, lines == full);
  }
  struct SizeCase {
    const char* text;
    int kind;
    uint64_t size;
  };
  // These texts have a size line and no entries, so Parse fails, but kind and size remain readable
  // and show the clamping: at most 256 for a 3D table, and 2 to 65535 for a 1D one. Kind 2 is 3D,
  // and kind 1 is 1D.
  for (const SizeCase& c : {SizeCase{"LUT_3D_SIZE 300\n", 2, 256}, SizeCase{"LUT_1D_SIZE 1\n", 1, 2},
                            SizeCase{"LUT_1D_SIZE 70000\n", 1, 65535}, SizeCase{"LUT_1D_SIZE -5\n", 1, 2}}) {
    LCubeLut lut;
    EXPECT_FALSE(lut.Parse(c.text));
    EXPECT_EQ(lut.kind, c.kind) << c.text;
    EXPECT_EQ(lut.size, c.size) << c.text;
  }
  // Lower-case keywords are data lines: before a size they stop the parse.
  LCubeLut lower;
  EXPECT_FALSE(lower.Parse("lut_1d_size 2\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n"));
  // Kind 0 shows that the valid size line after the bad one was not used.
  EXPECT_EQ(lower.kind, 0);
  // An indented line reads 0 as its red value and shifts its numbers.
  LCubeLut indented;
  EXPECT_TRUE(indented.Parse("LUT_1D_SIZE 2\n 0.5 0.25 0.75\n1 1 1\n"));
  EXPECT_EQ(indented.entries[0].red, 0);
  EXPECT_EQ(indented.entries[0].green, 0.5f);
  EXPECT_EQ(indented.entries[0].blue, 0.25f);
  // Without a TITLE line the title is an empty string that can still be read through c_str.
  EXPECT_EQ(indented.title.c_str()[0], 0);
  LCubeLut titled;
  // Windows line ends, comments and blank lines between the entries are skipped, and the quotes
  // are not part of the title.
  EXPECT_TRUE(titled.Parse("TITLE \"Warm\"\r\nLUT_1D_SIZE 2\r\n0 0 0\r\n# between\r\n\r\n1 1 1\r\n"));
  EXPECT_EQ(std::u16string(titled.title.c_str()), u"Warm");
}

TEST(CubeLutTest, DomainAndStrength) {
  LCubeLut lut;
  // With a domain of 0 to 2, an input is halved before the lookup in this identity table: 200
  // becomes 100, 100 becomes 50 and 50 becomes 25. Alpha 77 is left alone.
  ASSERT_TRUE(lut.Parse("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n"));
  LImageBuffer frame;
  FillBuffer(frame, 1, 1, Pixels{200, 100, 50, 77});
  CancelSink sink;
  ASSERT_TRUE(lut.Apply(sink, frame, 255));
  const Pixels out = ReadPixels(frame);
  EXPECT_NEAR(out[0], 100, 1);
  EXPECT_NEAR(out[1], 50, 1);
  EXPECT_NEAR(out[2], 25, 1);
  EXPECT_EQ(out[3], 77);
  // The strength is cut down, not rounded: 0.9 gives 0, where rounding would give 1.
  EXPECT_EQ(LutStrengthByte(0.9 / 255), 0);
  EXPECT_EQ(LutStrengthByte(1.0), 255);
  sink.cancelled = true;
  EXPECT_FALSE(lut.Apply(sink, frame, 255));
}

TEST(CubeLutTest, ExtensionsAndFiles) {
  EXPECT_TRUE(HasCubeExtension(u"/a/b/look.CUBE"));
  EXPECT_TRUE(HasCubeExtension(u"look.cube"));
  EXPECT_FALSE(HasCubeExtension(u"x.cube.bak"));
  EXPECT_FALSE(HasCubeExtension(u"/a.cube/look"));
  EXPECT_FALSE(HasCubeExtension(u""));
  ScratchFolder folder;
  const std::string text = "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n";
  WriteBytes(folder.Native("upper.CUBE"), text);
  WriteBytes(folder.Native("x.cube.bak"), text);
  LCubeLut upper, bak, folderLut;
  EXPECT_TRUE(upper.Load(folder.Path("upper.CUBE").c_str()));
  // The text is the same as in upper.CUBE, so it is the name that gets this file refused.
  EXPECT_FALSE(bak.Load(folder.Path("x.cube.bak").c_str()));
  // A folder with the right ending passes the name test, so Load has to fail later, when it finds
  // no table to read.
  ASSERT_EQ(std::system(("mkdir -p '" + folder.Native("dir.cube") + "'").c_str()), 0);
  EXPECT_FALSE(folderLut.Load(folder.Path("dir.cube").c_str()));
}

// The picture through our table and through FFmpeg's filter.
void JudgeAgainstFfmpeg(const std::string& table, const char* interp, int tolerance) {
  ScratchFolder folder;
  WriteBytes(folder.Native("t.cube"), table);
  const int32_t w = 64, h = 48;
  Pixels in = PatternPixels(w, h);
  // Red is replaced by a ramp that moves 28 per pixel and wraps at 256, which visits 64 different
  // levels.
  for (size_t i = 0; i < in.size(); i += 4) in[i + 2] = static_cast<uint8_t>(i * 7 % 256);
  std::string messages;
  // The third letter of the interpolation name picks the filter: t in tetrahedral means lut3d, and
  // n in linear means lut1d.
  const Pixels expected = RunFfmpegFilter(in, w, h, std::string(interp[2] == 't' ? "lut3d" : "lut1d") + "=file='" +
                                                        folder.Native("t.cube") + "':interp=" + interp,
                                          &messages);
  ASSERT_FALSE(expected.empty()) << messages;
  LCubeLut lut;
  ASSERT_TRUE(lut.Load(folder.Path("t.cube").c_str()));
  LImageBuffer frame;
  FillBuffer(frame, w, h, in);
  CancelSink sink;
  // Strength 255 applies the table in full, so nothing of the input is mixed into what is
  // compared.
  ASSERT_TRUE(lut.Apply(sink, frame, 255));
  const Pixels out = ReadPixels(frame);
  ASSERT_EQ(out.size(), expected.size());
  int worst = 0;
  // The largest difference over every byte is kept, alpha included, so one bad pixel is not hidden
  // by an average.
  for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(int(out[i]) - int(expected[i])));
  EXPECT_LE(worst, tolerance) << interp;
}

TEST(CubeLutTest, TablesMatchFfmpeg) {
  // ~0ull is the largest 64-bit count, so all 9 * 9 * 9 = 729 entries are written.
  JudgeAgainstFfmpeg(Table3D(9, Graded, ~0ull), "tetrahedral", 1);
  std::string oneD = "LUT_1D_SIZE 17\n";
  for (int i = 0; i < 17; ++i) {
    // 17 entries give 16 steps, so x runs from 0 to 1 exactly. The three columns follow different
    // curves, which would expose mixed-up channels.
    const double x = i / 16.0;
    char line[96];
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", x * x, std::sqrt(x), 1 - x);
    oneD += line;
  }
  JudgeAgainstFfmpeg(oneD, "linear", 1);
}

// Both names go through the same node. missing.cube is never written, and the read must still
// succeed and hand on the frame unchanged.
TEST(CubeLutTest, NodePassesFramesWithoutATable) {
  ScratchFolder folder;
  WriteBytes(folder.Native("inv.cube"), "LUT_1D_SIZE 2\n1 1 1\n0 0 0\n");
  const Pixels in = PatternPixels(8, 4);
  for (const char* name : {"inv.cube", "missing.cube"}) {
    LColorLookupTableEffect effect;
    effect.path.Assign(folder.Path(name).c_str());
    LFrameSourcePtr source(new PictureSource(8, 4, in, {0}, 1000));
    LColorLookupTableFilter node(source, effect);
    CancelSink sink;
    LVideoFrame frame;
    ASSERT_TRUE(node.ReadFrame(sink, frame, 0xFFFFFFFF));
    const Pixels out = ReadPixels(frame.buffer);
    if (std::string(name) == "inv.cube") {
      // The table runs from 1 down to 0, so a value v becomes 255 - v. No strength is set here, so
      // this also shows that the default applies the table in full.
      EXPECT_NEAR(out[4], 255 - in[4], 1);
      EXPECT_EQ(out[3], in[3]);
    } else {
      EXPECT_EQ(out, in);
    }
  }
}

}  // namespace
