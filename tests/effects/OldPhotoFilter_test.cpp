// The Old Photo node and its grey styles.
#include <gtest/gtest.h>

#include <memory>

#include "NodeTestSupport.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/FilmTextures.h"
#include "effects/OldPhotoFilter.h"
#include "effects/kernels/FocusBlur.h"
#include "project/Effect.h"

namespace {

// Returns null when the effect can't be made. The render classes are registered here so that a
// node can later be built from the result.
std::unique_ptr<LEffect> OldPhoto(const char* text) {
  RegisterEffectRenderClasses();
  std::unique_ptr<LEffect> e(MakeEffect(kEffectTypeOldPhoto));
  if (e) e->ReadParams(text);
  return e;
}

// Pulls a single frame through the effect's node, from a source that holds one picture at time 0.
// Building the node is expected to succeed in every case, so a false result means that reading the
// frame failed, and out is then left as it was.
bool Through(const LEffect& effect, int32_t w, int32_t h, const Pixels& in, Pixels& out) {
  LFrameSourcePtr node;
  EXPECT_TRUE(BuildRenderedEffectNode(node, LFrameSourcePtr(new PictureSource(w, h, in, {0}, 10000)), effect,
                                      LImageFormat(kPixelBgra32, w, h)));
  CancelSink sink;
  LVideoFrame frame;
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return false;
  out = ReadPixels(frame.buffer);
  return true;
}

// The strengths are all 0 here. The damaged text further down differs only in dstr, so a
// difference between the two pictures comes from that value.
constexpr const char* kNeutral =
    "gstr=value%3D0&vsize=value%3D25&vstr=value%3D0&sstr=value%3D0&dstr=value%3D0&bstr=value%3D0&gf=0";

TEST(OldPhotoFilterTest, NeutralStillChangesAndDamageNeedsItsTexture) {
  const std::unique_ptr<LEffect> neutral = OldPhoto(kNeutral);
  ASSERT_NE(neutral, nullptr);
  const Pixels in = PatternPixels(16, 8);
  Pixels out;
  ASSERT_TRUE(Through(*neutral, 16, 8, in, out));
  ASSERT_EQ(out.size(), in.size());
  EXPECT_NE(out, in);  // the warm curves and the shift always run
  // Damage with no texture pack anywhere fails the frame.
  SetFilmTextureFolder(u"/nonexistent-texture-folder");
  const std::unique_ptr<LEffect> damaged = OldPhoto(
      "gstr=value%3D0&vsize=value%3D25&vstr=value%3D0&sstr=value%3D0&dstr=value%3D0.5&bstr=value%3D0&gf=0");
  // The node still builds without the textures; the failure shows only when the frame is read.
  EXPECT_FALSE(Through(*damaged, 16, 8, in, out));
  // With the build's textures it blends.
  std::u16string folder;
  // Each char becomes one UTF-16 unit, which is right for a folder path in plain ASCII.
  for (const char* c = RODUVIDO_PROGRAM_FOLDER; *c; ++c) folder += static_cast<char16_t>(*c);
  SetFilmTextureFolder(folder.c_str());
  Pixels plain, textured;
  ASSERT_TRUE(Through(*neutral, 16, 8, in, plain));
  // This is the same effect object that failed above. Only the folder has changed since, so the
  // textures are looked up at rendering time and not when the text is read.
  ASSERT_TRUE(Through(*damaged, 16, 8, in, textured));
  EXPECT_NE(plain, textured);
  // The folder setting outlives the test, so it is cleared for the tests that run after it.
  SetFilmTextureFolder(nullptr);
}

TEST(OldPhotoFilterTest, GreyStyles) {
  LFocusBlur focus;
  CancelSink sink;
  // Style 3 at full strength: every channel becomes the blue channel.
  LImageBuffer image;
  // The bytes are in B, G, R, A order: the first pixel has blue 30 and becomes 30, 30, 30, and the
  // second takes its 250. Alpha stays at 255 and 128.
  FillBuffer(image, 2, 1, Pixels{30, 90, 200, 255, 250, 10, 0, 128});
  ASSERT_EQ(ApplyGrayStyle(focus, 3, 255, sink, image), 0);
  EXPECT_EQ(ReadPixels(image), (Pixels{30, 30, 30, 255, 250, 250, 250, 128}));
  // Strength 0 mixes nothing in.
  FillBuffer(image, 2, 1, Pixels{30, 90, 200, 255, 250, 10, 0, 128});
  ASSERT_EQ(ApplyGrayStyle(focus, 0, 0, sink, image), 0);
  EXPECT_EQ(ReadPixels(image), (Pixels{30, 90, 200, 255, 250, 10, 0, 128}));
  // An unknown style gives 2, where success gives 0.
  EXPECT_EQ(ApplyGrayStyle(focus, 9, 255, sink, image), 2);
  // Styles 4 to 8 finish with their curve and extras; all stay grey.
  for (int32_t style = 4; style <= 8; ++style) {
    // The style is applied in place, so each one needs a new coloured picture; a grey one left
    // from the last round would pass without any work.
    LImageBuffer grey;
    FillBuffer(grey, 32, 16, PatternPixels(32, 16));
    ASSERT_EQ(ApplyGrayStyle(focus, style, 255, sink, grey), 0) << style;
    const Pixels p = ReadPixels(grey);
    for (size_t i = 0; i < p.size(); i += 4) {
      EXPECT_EQ(p[i], p[i + 1]) << style;
      EXPECT_EQ(p[i + 1], p[i + 2]) << style;
    }
  }
}

}  // namespace
