// The mask effects and their node: texts, activity, the shapes they draw,
// the hard and soft blends (FFmpeg's maskedmerge judges the soft one, its
// gblur the feathering) and the masked scope of a chain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "NodeTestSupport.h"
#include "base/text/Strings.h"
#include "effects/EffectChainFilter.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectNodes.h"
#include "effects/EffectRenderers.h"
#include "effects/InvertImageColours.h"
#include "effects/masks/GradientMask.h"
#include "effects/masks/ImageMask.h"
#include "effects/masks/PolygonMask.h"
#include "effects/masks/RegisterMaskEffects.h"
#include "effects/masks/ShapeMasks.h"
#include "image/still/StillImageFront.h"

namespace {

std::string Text(const LEffect& e) {
  LStringA out;
  e.WriteParams(&out);
  return out.c_str() ? std::string(out.c_str()) : std::string();
}

// The mask a node draws for a frame size at position 0.
struct DrawnMask {
  Pixels pixels;
  int32_t w = 0, h = 0;
  // Reads the red byte. There is no range check, so x and y must lie inside the frame.
  uint8_t At(int32_t x, int32_t y) const { return pixels[(size_t(y) * w + x) * 4 + 2]; }
};

// Asks the mask node for its shape directly, without blending a picture. The holder keeps the node
// alive until the pixels are copied out. The cast relies on CreateMaskNode making an LMaskFilter.
DrawnMask Draw(const LMaskEffect& effect, int32_t w, int32_t h, double position = 0) {
  LFrameSourcePtr source(new PictureSource(w, h, PatternPixels(w, h), {0}, 1000));
  LFrameSourcePtr holder(effect.CreateMaskNode(source));
  auto* node = static_cast<LMaskFilter*>(holder.get());
  CancelSink sink;
  EXPECT_EQ(node->GenerateMask(w, h, position, sink), kMaskDone);
  return {ReadPixels(node->CurrentMask()), w, h};
}

// Lets the effect chain build its nodes through the same builder as the single-effect tests. Audio
// is declined, as these chains carry pictures only.
class RenderedNodes : public LEffectNodeFactory {
 public:
  bool CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& up, const LEffect& effect,
                        const LImageFormat& target) override {
    return BuildRenderedEffectNode(out, up, effect, target);
  }
  bool CreateAudioNode(LAudioSourceRef&, const LAudioSourceRef&, const LEffect&, int64_t, int64_t) override {
    return false;
  }
};

class MaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEffectRenderClasses();
    RegisterMaskEffects();
    // The chain finds its factory through this global setting, so it must be in place before a
    // chain is read.
    SetEffectNodeFactory(&nodes_);
  }
  // The factory is a member of the fixture, so the global pointer must be cleared before the
  // fixture is destroyed.
  void TearDown() override { SetEffectNodeFactory(nullptr); }

  // The chain's frame at time 0 over the picture.
  static Pixels RunChain(const LEffectChain& chain, const Pixels& in, int32_t w, int32_t h,
                         int32_t pixelFormat = kPixelBgra32) {
    LFrameSourcePtr source(new PictureSource(w, h, in, {0}, 1000, pixelFormat));
    // The target is BGRA whatever the source's format is, so an I420 picture has to be converted
    // on the way through.
    LFrameSourcePtr filter(new LEffectChainFilter(source, chain, LImageFormat(kPixelBgra32, w, h)));
    CancelSink sink;
    LVideoFrame frame;
    if (!filter->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
    EXPECT_EQ(frame.buffer.format, kPixelBgra32);
    return ReadPixels(frame.buffer);
  }
  // Returns a bare pointer because the tests hand the result to AppendEffect. It is null for a
  // type that cannot be made.
  static LEffect* Make(int32_t type, const char* text = nullptr) {
    LEffect* e = MakeEffect(type);
    if (e && text) e->ReadParams(text);
    return e;
  }
  RenderedNodes nodes_;
};

TEST_F(MaskTest, TextsWriteAndReadTheirKeys) {
  LPolygonMaskEffect polygon;
  const std::string text = Text(polygon);
  const char* order[] = {"feathering=", "&maskinside=1&", "pointX0=", "&pointX1=", "&pointX2=", "&pointX3=",
                         "&pointY0=",   "&pointY1=",      "&pointY2=", "&pointY3=", "&adaptaspect=1",
                         "&maskanim=0"};
  size_t at = 0;
  for (const char* key : order) {
    // The search starts where the last key was found, so the loop checks the order of the keys and
    // not just their presence.
    size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << text;
    at = found;
  }
  LPolygonMaskEffect back;
  back.ReadParams(text.c_str());
  EXPECT_TRUE(back.Equals(polygon));

  // Two X keys without Y keys: two corners with y 0; one corner: the square.
  back.ReadParams("pointX0=value%3D0.1&pointX1=value%3D0.9");
  // The number of corners follows the X keys, and missing Y keys are filled with 0. A lone corner
  // cannot form a shape, so the default four return.
  ASSERT_EQ(back.xs.size(), 2u);
  EXPECT_EQ(back.ys[1].value, 0.0);
  // A text without the key reads 1, although a new polygon writes 0.
  EXPECT_EQ(back.maskAnim, 1);
  back.ReadParams("pointX0=value%3D0.1");
  EXPECT_EQ(back.xs.size(), 4u);

  LCircularMaskEffect circle;
  circle.ReadParams("feathering=value%3D3&x=value%3D0.2");
  EXPECT_EQ(circle.maskInside, 1);  // missing reads 1
  EXPECT_EQ(circle.feathering.value, 1.0);  // clamped
  // An empty value counts as missing and reads 1; it takes an explicit 0 to turn the mask inside
  // out.
  circle.ReadParams("maskinside=");
  EXPECT_EQ(circle.maskInside, 1);
  circle.ReadParams("maskinside=0");
  EXPECT_EQ(circle.maskInside, 0);

  LGradientMaskEffect gradient;
  EXPECT_EQ(Text(gradient).rfind("type=0&wrapping=2&sx=", 0), 0u);
  // A missing wrapping key reads 1, which differs from the 2 a new gradient starts with.
  gradient.ReadParams("type=1");
  EXPECT_EQ(gradient.wrapping, 1);

  LImageMaskEffect image;
  // The ampersand, percent sign and space would break the text apart if the writer did not escape
  // them.
  const std::u16string path = u"/tmp/a&b%c d.png";
  for (size_t i = 0; i < path.size(); ++i) image.path[i] = path[i];
  // The value does not fit into 32 bits, so a narrower step in writing or reading would lose it.
  image.etime = 5000000000;  // past 2038
  LImageMaskEffect imageBack;
  imageBack.ReadParams(Text(image).c_str());
  EXPECT_EQ(std::u16string(imageBack.path), path);
  EXPECT_EQ(imageBack.etime, 5000000000);
}

TEST_F(MaskTest, ActivityFollowsTheShape) {
  LPolygonMaskEffect polygon;
  EXPECT_TRUE(polygon.IsActive());
  // These corners are the frame's own, so the mask covers the whole picture and changes nothing.
  // Dropping one of them leaves part of the frame outside.
  polygon.ReadParams("pointX0=value%3D0&pointY0=value%3D0&pointX1=value%3D1&pointY1=value%3D0&pointX2=value%3D1&pointY2=value%3D1&pointX3=value%3D0&pointY3=value%3D1");
  EXPECT_FALSE(polygon.IsActive());
  polygon.ReadParams("pointX0=value%3D0&pointY0=value%3D0&pointX1=value%3D1&pointY1=value%3D0&pointX2=value%3D1&pointY2=value%3D1");
  EXPECT_TRUE(polygon.IsActive());  // a triangle
  LCircularMaskEffect circle;
  EXPECT_TRUE(circle.IsActive());
  circle.rad.value = 0;
  EXPECT_FALSE(circle.IsActive());
}

TEST_F(MaskTest, ShapesLandWhereTheirFractionsSay) {
  LPolygonMaskEffect square;
  // The default square spans rows 270 to 810. Without the aspect setting it is 540 pixels wide as
  // well, 960 - 270 = 690 to 1230. With it, the same fractions apply to the width, 480 to 1440.
  // The edge pixel itself is left unchecked.
  for (auto [adapt, left, right] : {std::tuple{0, 690, 1230}, std::tuple{1, 480, 1440}}) {
    square.adaptAspect = static_cast<uint8_t>(adapt);
    DrawnMask m = Draw(square, 1920, 1080);
    EXPECT_EQ(m.At(left - 1, 540), 0) << adapt;
    EXPECT_EQ(m.At(left + 1, 540), 255) << adapt;
    EXPECT_EQ(m.At(right - 1, 540), 255) << adapt;
    EXPECT_EQ(m.At(right + 1, 540), 0) << adapt;
    EXPECT_EQ(m.At(960, 269), 0);
    EXPECT_EQ(m.At(960, 271), 255);
    EXPECT_EQ(m.At(960, 809), 255);
    EXPECT_EQ(m.At(960, 811), 0);
  }
  // Far-away corners are clamped, not lost to overflow.
  LPolygonMaskEffect huge;
  huge.ReadParams("pointX0=value%3D-1e30&pointY0=value%3D-1e30&pointX1=value%3D1e30&pointY1=value%3D-1e30&pointX2=value%3D1e30&pointY2=value%3D1e30&"
                  "pointX3=value%3D-1e30&pointY3=value%3D1e30");
  EXPECT_EQ(Draw(huge, 64, 36).At(30, 20), 255);

  LCircularMaskEffect circle;  // r = 0.15 x 2202.907 = 330.44
  DrawnMask c = Draw(circle, 1920, 1080);
  EXPECT_EQ(c.At(960 + 329, 540), 255);
  EXPECT_EQ(c.At(960 + 332, 540), 0);
  EXPECT_EQ(c.At(960, 540 - 329), 255);
  // With the inside switched off the centre turns black, so the shape becomes a hole.
  circle.maskInside = 0;
  EXPECT_EQ(Draw(circle, 1920, 1080).At(960, 540), 0);

  LRectangularMaskEffect empty;
  // A width of zero must draw nothing, not a line through the centre.
  empty.sx.value = 0;
  EXPECT_EQ(Draw(empty, 64, 36).At(32, 18), 0);
}

TEST_F(MaskTest, PictureMaskStretchesIntoItsRectangle) {
  ScratchFolder folder;
  // Left half white, right half black.
  Pixels halves(40 * 40 * 4, 255);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 20; x < 40; ++x)
      for (int c = 0; c < 3; ++c) halves[(size_t(y) * 40 + x) * 4 + c] = 0;
  LImageBuffer picture;
  FillBuffer(picture, 40, 40, halves);
  const std::u16string path = folder.Path("halves.png");
  ASSERT_TRUE(SaveImageFile(picture, path.c_str()));
  LImageMaskEffect image;
  for (size_t i = 0; i < path.size(); ++i) image.path[i] = path[i];
  // On 160 x 90 the rectangle covers columns 40 to 120. Column 60 falls in the white half of the
  // picture, column 100 in the black half and column 10 outside.
  image.sx.value = image.sy.value = 0.5;  // the centre quarter
  DrawnMask m = Draw(image, 160, 90);
  EXPECT_EQ(m.At(60, 45), 255);
  EXPECT_EQ(m.At(100, 45), 0);
  EXPECT_EQ(m.At(10, 10), 0);
  // The inversion applies to the picture and to the background around it, so all three probes
  // swap.
  image.maskInside = 0;
  DrawnMask inverted = Draw(image, 160, 90);
  EXPECT_EQ(inverted.At(60, 45), 0);
  EXPECT_EQ(inverted.At(100, 45), 255);
  EXPECT_EQ(inverted.At(10, 10), 255);
  // A missing picture: the background alone.
  image.path[0] = u'/';
  // The zero ends the path after its first character; what is left of the old path behind it must
  // be ignored.
  image.path[1] = 0;
  // The mask is still inverted, so the bare background is white at a spot where the picture gave
  // black.
  EXPECT_EQ(Draw(image, 160, 90).At(60, 45), 255);
}

TEST_F(MaskTest, GradientRampsAndClamps) {
  LGradientMaskEffect gradient;
  DrawnMask m = Draw(gradient, 1920, 1080);
  // The default ramp runs from column 480 to 1440. Before it the mask stays white, after it black,
  // and halfway at 960 it is near 128.
  for (int32_t x : {0, 200, 479}) EXPECT_EQ(m.At(x, 500), 255) << x;
  for (int32_t x : {1440, 1700, 1919}) EXPECT_EQ(m.At(x, 500), 0) << x;
  EXPECT_NEAR(m.At(960, 500), 128, 2);
  EXPECT_GT(m.At(700, 500), m.At(1200, 500));

  gradient.type = LGradientMaskEffect::kRadial;
  gradient.sx.value = 0.5;
  // The end lies a quarter of the width from the centre, 0.25 * 1920 = 480 pixels, so a point 490
  // away is past the ramp.
  gradient.ex.value = 0.75;  // c = 480
  DrawnMask r = Draw(gradient, 1920, 1080);
  EXPECT_GT(r.At(960, 540), 250);
  EXPECT_LT(r.At(960 + 490, 540), 3);
  // Mirroring turns the ramp back towards white beyond the end circle, where clamping would stay
  // black.
  gradient.wrapping = LGradientMaskEffect::kMirror;
  DrawnMask mirror = Draw(gradient, 1920, 1080);
  EXPECT_LT(mirror.At(960, 540 + 480), 3);
  EXPECT_NEAR(mirror.At(960 + 960, 540), 255, 2);

  // Start on the end: the two clamped sides, no division by zero.
  LGradientMaskEffect point;
  point.ex.value = point.sx.value;
  DrawnMask p = Draw(point, 400, 100);
  EXPECT_EQ(p.At(10, 50), 255);
  EXPECT_EQ(p.At(390, 50), 0);
}

TEST_F(MaskTest, FeatheringStaysInsideTheWidenedBoxAndMatchesAGaussian) {
  LCircularMaskEffect circle;
  circle.rad.value = 0.05;
  circle.feathering.value = 1.0;  // 54 px on 1920 x 1080
  DrawnMask soft = Draw(circle, 1920, 1080);
  // The radius is a fraction of the diagonal: 0.05 * 2202.9 is about 110. The feather adds 54, so
  // the probe at 110 + 56 lies just outside the reach of the blur.
  const double r = 0.05 * std::sqrt(1920.0 * 1920 + 1080.0 * 1080);
  // Beyond the box plus 54 pixels the background stays exact.
  EXPECT_EQ(soft.At(960 + int(r) + 56, 540), 0);
  EXPECT_EQ(soft.At(960, 540 + int(r) + 56), 0);
  // Twenty pixels to either side of the sharp edge the mask must be neither fully black nor fully
  // white, which shows that the blur works both ways.
  EXPECT_GT(soft.At(960 + int(r) + 20, 540), 0);
  EXPECT_LT(soft.At(960 + int(r) - 20, 540), 255);

  // Against FFmpeg's Gaussian of the same sigma over the sharp mask.
  circle.feathering.value = 0.0;
  DrawnMask hard = Draw(circle, 1920, 1080);
  std::string messages;
  // The sigma is a third of the 54 pixel feather. Splitting into planes lets the blur treat the
  // channels separately.
  Pixels reference = RunFfmpegFilter(hard.pixels, 1920, 1080, "format=gbrap,gblur=sigma=18:steps=6,format=bgra",
                                     &messages);
  ASSERT_FALSE(reference.empty()) << messages;
  // The two blurs need not agree byte for byte, so closeness is judged by the signal-to-noise
  // ratio.
  EXPECT_GE(Psnr(soft.pixels, reference), 30.0);
}

TEST_F(MaskTest, SoftBlendMatchesMaskedMerge) {
  const int32_t w = 64, h = 48;
  Pixels input = PatternPixels(w, h), processed(size_t(w) * h * 4), mask(size_t(w) * h * 4);
  for (size_t i = 0; i < processed.size(); ++i) processed[i] = static_cast<uint8_t>(255 - input[i] / 2);
  // The mask holds the same value in all four channels, because the filter weights every plane by
  // its own mask plane. Across the frame it runs through dark, middle and bright weights.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) mask[(size_t(y) * w + x) * 4 + c] = static_cast<uint8_t>((x * 4 + y) & 255);
  // Comes after the loop that derives processed from input, so that both alphas are 255 and their
  // blend cannot differ.
  for (size_t i = 3; i < input.size(); i += 4) input[i] = processed[i] = 255;

  LGradientMaskEffect gradient;  // a soft node
  LFrameSourcePtr source(new PictureSource(w, h, input, {0}, 1000));
  LFrameSourcePtr holder(gradient.CreateMaskNode(source));
  auto* node = static_cast<LMaskFilter*>(holder.get());
  // The mask is put into the node by hand instead of being drawn, so the test covers the blend
  // alone.
  FillBuffer(node->CurrentMask(), w, h, mask);
  LImageBuffer p, o;
  FillBuffer(p, w, h, processed);
  FillBuffer(o, w, h, input);
  // The result replaces the processed picture in p, while o supplies the untouched input.
  node->BlendMasked(p, o);
  Pixels ours = ReadPixels(p);

  ScratchFolder folder;
  WriteBytes(folder.Native("o.bgra"), std::string(input.begin(), input.end()));
  WriteBytes(folder.Native("p.bgra"), std::string(processed.begin(), processed.end()));
  WriteBytes(folder.Native("m.bgra"), std::string(mask.begin(), mask.end()));
  std::string size = std::to_string(w) + "x" + std::to_string(h);
  std::string in = " -f rawvideo -pix_fmt bgra -s " + size + " -i ";
  // The order of the inputs matters: the original comes first and shows where the mask is 0, the
  // processed picture second and shows where it is 255.
  std::string command = "ffmpeg -nostdin -v error -y" + in + folder.Native("o.bgra") + in + folder.Native("p.bgra") +
                        in + folder.Native("m.bgra") +
                        " -filter_complex \"[0]format=gbrap[a];[1]format=gbrap[b];[2]format=gbrap[c];"
                        "[a][b][c]maskedmerge,format=bgra\" -f rawvideo -pix_fmt bgra " +
                        folder.Native("out.bgra") + " 2>&1";
  ASSERT_EQ(system(command.c_str()), 0);
  std::string reference = ReadBytes(folder.Native("out.bgra"));
  ASSERT_EQ(reference.size(), ours.size());
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(uint8_t(reference[i]))));
  // One level of difference is allowed for rounding.
  EXPECT_LE(worst, 1);
}

TEST(MaskPixels, Argb1555InversionKeepsTheAlphaBit) {
  // The fifteen colour bits flip and the top bit stays. Opaque blue 0x801F becomes opaque yellow
  // 0xFFE0, and clear white 0x7FFF becomes 0x0000.
  for (auto [in, want] : {std::pair<uint16_t, uint16_t>{0x8000, 0xFFFF}, {0x7FFF, 0x0000}, {0x801F, 0xFFE0}}) {
    uint16_t out = 0;
    InvertPixelArgb1555(&in, &out);
    EXPECT_EQ(out, want) << in;
  }
}

TEST_F(MaskTest, TheMaskTurnsWithThePicture) {
  const int32_t w = 160, h = 90;
  // Dark left half, bright right half.
  Pixels in(size_t(w) * h * 4, 255);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) in[(size_t(y) * w + x) * 4 + c] = x < w / 2 ? 40 : 200;
  LEffectChain chain;
  // Centred at a quarter of the width and half the width across, the rectangle covers columns 0 to
  // 80 at full height.
  chain.AppendEffect(Make(111, "x=value%3D0.25&sx=value%3D0.5&sy=value%3D1"));  // the left half
  LEffect* spin = Make(91);
  ASSERT_NE(spin, nullptr);
  // The angle is set through the parameter and not through text, so the test need not know the
  // effect's keys.
  auto* angle = dynamic_cast<LEffectParam*>(spin->GetParam(0));
  ASSERT_NE(angle, nullptr);
  angle->value = 180;
  chain.AppendEffect(spin);
  chain.AppendEffect(Make(3, "value=1"));
  Pixels out = RunChain(chain, in, w, h);
  ASSERT_FALSE(out.empty());
  // The half turn takes the mask to the right half: there the turned
  // picture (dark) shows inverted; the left half keeps the input.
  EXPECT_EQ(out[(size_t(45) * w + 20) * 4 + 1], 40);
  EXPECT_NEAR(out[(size_t(45) * w + 140) * 4 + 1], 255 - 40, 2);
}

TEST_F(MaskTest, HardBlendTakesEveryNonBlackMaskPixel) {
  const int32_t w = 8, h = 1;
  Pixels input(w * 4, 10), processed(w * 4, 200), mask(w * 4, 0);
  // Offset 2 is the red byte. With a value of 1, a proportional blend would leave the pixel almost
  // at 10, but the hard blend must take the full 200.
  mask[4 * 3 + 2] = 1;  // an anti-aliased edge pixel
  mask[4 * 5 + 2] = 255;
  LPolygonMaskEffect polygon;
  LFrameSourcePtr source(new PictureSource(w, h, input, {0}, 1000));
  LFrameSourcePtr holder(polygon.CreateMaskNode(source));
  auto* node = static_cast<LMaskFilter*>(holder.get());
  FillBuffer(node->CurrentMask(), w, h, mask);
  LImageBuffer p, o;
  FillBuffer(p, w, h, processed);
  FillBuffer(o, w, h, input);
  node->BlendMasked(p, o);
  Pixels out = ReadPixels(p);
  for (int32_t x = 0; x < w; ++x) EXPECT_EQ(out[x * 4], (x == 3 || x == 5) ? 200 : 10) << x;
}

TEST_F(MaskTest, ChainScopesTheEffectsAfterAMask) {
  const int32_t w = 160, h = 90;
  Pixels in = PatternPixels(w, h);
  // Compares red with a plain inversion of the input. With exact off the pixel must differ, which
  // shows that another effect reached it first.
  auto expectNegative = [&](const Pixels& out, int32_t x, int32_t y, bool exact) {
    const uint8_t* o = &out[(size_t(y) * w + x) * 4];
    const uint8_t* i = &in[(size_t(y) * w + x) * 4];
    if (exact)
      EXPECT_EQ(o[2], 255 - i[2]) << x << "," << y;
    else
      EXPECT_NE(o[2], 255 - i[2]) << x << "," << y;
  };
  {
    // [Polygon Mask, Blur, Clear Mask, Negative]: blurred inside, inverted everywhere.
    LEffectChain chain;
    chain.AppendEffect(Make(48));
    chain.AppendEffect(Make(59, "value=0.5"));
    // Ends the mask's scope. Without it the inversion would stay inside the polygon and the two
    // outer probes would show the input.
    chain.AppendEffect(Make(400));
    chain.AppendEffect(Make(3, "value=1"));
    Pixels out = RunChain(chain, in, w, h);
    ASSERT_FALSE(out.empty());
    expectNegative(out, 5, 5, true);       // outside: only inverted
    expectNegative(out, 150, 85, true);
    expectNegative(out, 60, 40, false);   // inside: blurred checkerboard
  }
  {
    // Mask, Clear Mask, effect: the whole frame.
    LEffectChain chain;
    chain.AppendEffect(Make(110));
    // The mask is cleared before an effect follows it, so it must leave no trace at the corners or
    // in the centre.
    chain.AppendEffect(Make(400));
    chain.AppendEffect(Make(3, "value=1"));
    Pixels out = RunChain(chain, in, w, h);
    ASSERT_FALSE(out.empty());
    expectNegative(out, 2, 2, true);
    expectNegative(out, 80, 45, true);
    expectNegative(out, 158, 88, true);
  }
  {
    // An I420 picture through a mask scope comes out BGRA, unchanged outside.
    LEffectChain chain;
    chain.AppendEffect(Make(110));
    chain.AppendEffect(Make(3, "value=1"));
    Pixels out = RunChain(chain, in, w, h, kPixelI420);
    ASSERT_FALSE(out.empty());
    // The trip through I420 changes the colours, so the input cannot serve as the reference. The
    // same source goes through a chain whose one effect is switched off, and that result is
    // compared.
    Pixels plain;
    {
      LEffectChain none;
      none.AppendEffect(Make(3, "value=0"));
      plain = RunChain(none, in, w, h, kPixelI420);
    }
    const size_t corner = 0, centre = (size_t(45) * w + 80) * 4;
    EXPECT_EQ(out[corner + 2], plain[corner + 2]);
    // The centre lies inside the mask and must be the inverse of the converted pixel, which places
    // the inversion after the change to BGRA.
    EXPECT_EQ(out[centre + 2], 255 - plain[centre + 2]);
  }
}

}  // namespace
