// The GDI layer's text judged by the real tools under the program's font
// configuration: pango-view, ImageMagick's compare, hb-shape and fc-match.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Gdi.h"

namespace {

// The configuration file the tools read, written from the program's own text.
class ToolFonts {
 public:
  // Members are built in the order they are declared, so the folder exists before its path goes
  // into the variable, and it outlives the variable at the end. An object of this class has to
  // exist before the first tool is run, or the tool would read the system's font configuration.
  ToolFonts() : env_("FONTCONFIG_FILE", folder_.Native("fonts.conf")) {
    WriteBytes(folder_.Native("fonts.conf"), PlatformFontConfigText());
  }
  std::string Path(const std::string& name) const { return folder_.Native(name); }

 private:
  ScratchFolder folder_;
  ScopedEnv env_;
};

// pango-view with the program's fixed font options.
std::string PangoView(const std::string& font, const std::string& text, const std::string& out) {
  return ProgramOutput({"/usr/bin/pango-view", "-q", "--dpi=96", "--margin=0", "--hinting=slight",
                        "--hint-metrics=off", "--antialias=gray", "--background=white", "--foreground=black",
                        "--font=" + font, "--text=" + text, "-o", out});
}

// Without usable output from identify both numbers stay 0, which is why the tests check the width
// before they rely on the picture.
std::vector<int> ImageSize(const std::string& png) {
  std::istringstream in(ProgramOutput({"/usr/bin/identify", "-format", "%w %h", png}));
  int w = 0, h = 0;
  in >> w >> h;
  return {w, h};
}

// A memory DC with a bitmap and a font selected into it for the object's whole life. The
// destructor undoes the constructor: the old objects are selected back first, because a GDI object
// should not be deleted while a DC still uses it.
struct Drawn {
  PlatformDc dc = 0;
  PlatformGdiObject bitmap = 0, font = 0, oldBitmap = 0, oldFont = 0;
  uint8_t* bits = nullptr;
  int32_t w = 0, h = 0;
  Drawn(int32_t width, int32_t height, const char16_t* face, int32_t fontHeight) : w(width), h(height) {
    dc = PlatformCreateCompatibleDc(0);
    // A negative height asks for rows from top to bottom, the order in which cairo reads them in
    // Save.
    bitmap = PlatformCreateDibSection(w, -h, &bits);
    oldBitmap = PlatformSelectObject(dc, bitmap);
    LLogFont f;
    f.height = fontHeight;
    std::char_traits<char16_t>::copy(f.faceName, face, std::char_traits<char16_t>::length(face));
    font = PlatformCreateFontIndirect(f);
    oldFont = PlatformSelectObject(dc, font);
  }
  ~Drawn() {
    PlatformSelectObject(dc, oldFont);
    PlatformSelectObject(dc, oldBitmap);
    PlatformDeleteObject(font);
    PlatformDeleteObject(bitmap);
    PlatformDeleteDc(dc);
  }
  bool Save(const std::string& path) {
    LBitmapFacts facts;
    PlatformGetBitmapFacts(bitmap, &facts);
    // Cairo works on the bitmap's own memory without copying it, so the surface must not outlive
    // the bitmap. The stride comes from the bitmap, whose rows need not be exactly as long as
    // their pixels.
    cairo_surface_t* s = cairo_image_surface_create_for_data(facts.bits, CAIRO_FORMAT_ARGB32, w, h,
                                                             static_cast<int>(facts.stride));
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
  }
};

}  // namespace

TEST(GdiJudges, DialogBaseUnitsAreWhatPangoViewMeasures) {
  ToolFonts fonts;
  std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  PangoView("Liberation Sans 8", letters, fonts.Path("letters.png"));
  std::vector<int> size = ImageSize(fonts.Path("letters.png"));
  ASSERT_GT(size[0], 0) << "pango-view made no picture";
  // MS Shell Dlg 2 at 8 points is 11 pixels high on a 96 dpi display.
  Drawn d(4, 4, u"MS Shell Dlg 2", -11);
  LSize units = PlatformGetDcBaseUnits(d.dc);
  // The average width of the 52 letters, rounded: halving the sum over 26 comes last. A width of
  // 312 gives 312 / 26 = 12, then (12 + 1) / 2 = 6.
  EXPECT_EQ(units.cx, (size[0] / 26 + 1) / 2);
  EXPECT_EQ(units.cy, size[1]);
  // Fixed numbers as well, so that a font change that moves both sides alike still fails.
  EXPECT_EQ(units.cx, 6);
  EXPECT_EQ(units.cy, 13);
}

TEST(GdiJudges, ASingleLineLabelLooksAsPangoViewDrawsIt) {
  ToolFonts fonts;
  std::string theirs = fonts.Path("theirs.png"), ours = fonts.Path("ours.png");
  PangoView("Liberation Sans 11px", "Export the timeline as a video file", theirs);
  std::vector<int> size = ImageSize(theirs);
  ASSERT_GT(size[0], 0);
  // Made exactly as large as the tool's picture, since the comparison goes pixel by pixel.
  Drawn d(size[0], size[1], u"Liberation Sans", -11);
  PlatformGdiObject white = PlatformCreateSolidBrush(0xFFFFFF);
  // The text is drawn with a transparent background, so the white that pango-view puts behind its
  // text has to be laid down first.
  PlatformFillRect(d.dc, {0, 0, size[0], size[1]}, white);
  PlatformDeleteObject(white);
  PlatformSetBkMode(d.dc, TRANSPARENT);
  std::u16string label = u"Export the timeline as a video file";
  LRect r{0, 0, size[0], size[1]};
  PlatformDrawText(d.dc, label.data(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  ASSERT_TRUE(d.Save(ours));
  // AE counts the pixels that differ, and the fuzz lets colour differences of up to 8% pass as
  // equal.
  std::string differing = ProgramOutput({"/usr/bin/compare", "-metric", "AE", "-fuzz", "8%", ours, theirs, "null:"});
  // Without output the count becomes a billion, so the check fails with a result instead of `stod`
  // throwing. The limit is one pixel in a hundred: 22 for a picture of 170 x 13.
  double count = std::stod(differing.empty() ? "1e9" : differing);
  EXPECT_LE(count, 0.01 * size[0] * size[1]) << differing;
}

TEST(GdiJudges, TextWidthIsTheSumOfHarfBuzzAdvances) {
  ToolFonts fonts;
  std::string file = ProgramOutput({"/usr/bin/fc-match", "-f", "%{file}", "DejaVu Sans"});
  std::string shaped =
      ProgramOutput({"/usr/bin/hb-shape", file, "Hello, world", "--font-size=13", "--no-glyph-names"});
  // [43=0+10|72=1+8|...]: the advance follows each '+'.
  int sum = 0, glyphs = 0;
  for (size_t at = shaped.find('+'); at != std::string::npos; at = shaped.find('+', at + 1)) {
    // `stoi` stops at the '|' or ']' behind the number, so the sample above adds 10 and then 8.
    sum += std::stoi(shaped.substr(at + 1));
    ++glyphs;
  }
  // "Hello, world" has 12 characters with one glyph each. Any other count means that the output
  // was not read as expected, and the sum would be worthless.
  ASSERT_EQ(glyphs, 12) << shaped;
  Drawn d(4, 4, u"DejaVu Sans", -13);
  LSize extent;
  ASSERT_TRUE(PlatformGetTextExtentPoint(d.dc, u"Hello, world", 12, &extent));
  // One pixel of difference is allowed for rounding.
  EXPECT_NEAR(extent.cx, sum, 1);
}

TEST(GdiJudges, TheFallbackFaceIsTheOneFcMatchNames) {
  ToolFonts fonts;
  // 4e2d and 6587 are the code points of the two characters that are passed to
  // PlatformFallbackFace below.
  std::string family = ProgramOutput({"/usr/bin/fc-match", "-f", "%{family}", "DejaVu Sans:charset=4e2d 6587"});
  // A font may carry several family names separated by commas, and the first is kept. Without a
  // comma `find` gives npos and the whole text stays.
  family = family.substr(0, family.find(','));
  ASSERT_FALSE(family.empty());
  std::u16string ours = PlatformFallbackFace(u"DejaVu Sans", u"\u4E2D\u6587", 2);
  // Narrows each character on its own, which is right only for family names in plain ASCII.
  EXPECT_EQ(std::string(ours.begin(), ours.end()), family);
}
