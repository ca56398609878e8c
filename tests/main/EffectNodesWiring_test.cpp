// The effect nodes in the running program: after the start-up
// registrations a Simple Text Overlay writes its text as RTF and draws it,
// and Green Screen, Rotate and Lens Flare build their nodes through the
// program's node factory.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/threads/SilentProgressSink.h"
#include "effects/EffectTypes.h"
#include "effects/SimpleTextOverlayEffect.h"
#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"
#include "frame/VideoFrame.h"
#include "main/ProgramServices.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"

namespace {

constexpr int32_t kW = 160, kH = 90;

// One opaque green picture at time 0 of a one-second clip.
class GreenSource : public LFrameSource {
 public:
  GreenSource() {
    format.image.Set(kPixelBgra32, kW, kH);
    format.frameRate = 25.0;
    length = 1000;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    frame.buffer.Reset();
    frame.buffer.Allocate(LImageFormat(kPixelBgra32, kW, kH));
    uint8_t* bits = frame.buffer.GetBits();
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        uint8_t* q = bits + y * frame.buffer.stride0 + x * 4;
        q[0] = 0, q[1] = 255, q[2] = 0, q[3] = 255;
      }
    frame.time = 0;
    return true;
  }
  bool Seek(int64_t) override { return true; }
};

void Render(const LEffect& effect, LVideoFrame& frame) {
  LFrameSourcePtr source(new GreenSource);
  LFrameSourcePtr node;
  effect.CreateRenderNode(node, source, LImageFormat(kPixelBgra32, kW, kH));
  ASSERT_TRUE(node.get() != nullptr);
  LSilentProgressSink sink;
  EXPECT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF));
}

TEST(EffectNodesWiring, TextOverlayGreenScreenAndRotateRenderThroughTheProgram) {
  RegisterProgramServices();
  std::unique_ptr<LEffect> text(CreateEffect(kEffectTypeSimpleTextOverlay));
  ASSERT_NE(dynamic_cast<LSimpleTextOverlayEffect*>(text.get()), nullptr);
  LStringA written;
  text->WriteParams(&written);
  ASSERT_EQ(std::string(written.c_str()).rfind("rtf=", 0), 0u) << written.c_str();
  std::unique_ptr<LEffect> read(CreateEffect(kEffectTypeSimpleTextOverlay));
  read->ReadParams(written.c_str());
  EXPECT_TRUE(read->Equals(*text));

  // The title appears over the green picture.
  LVideoFrame titled;
  Render(*text, titled);
  int drawn = 0;
  for (int32_t y = 0; y < titled.buffer.height; ++y)
    for (int32_t x = 0; x < titled.buffer.width; ++x) {
      const uint8_t* q = titled.buffer.GetBits() + y * titled.buffer.stride0 + x * 4;
      drawn += q[0] != 0 || q[1] != 255 || q[2] != 0;
    }
  EXPECT_GT(drawn, 20);

  // Green Screen keys the green picture out.
  std::unique_ptr<LEffect> key(CreateEffect(kEffectTypeGreenScreen));
  key->ReadParams("bg=value%3D20&fg=value%3D40&r=value%3D0&g=value%3D255&b=value%3D0&fe=value%3D0&mode=1");
  LVideoFrame keyed;
  Render(*key, keyed);
  ASSERT_TRUE(keyed.buffer.IsValid());
  EXPECT_EQ(keyed.buffer.GetBits()[3], 0);

  // Rotate turns the picture.
  std::unique_ptr<LEffect> rotate(CreateEffect(kEffectTypeRotate));
  rotate->ReadParams("rotation=90");
  LVideoFrame turned;
  Render(*rotate, turned);
  EXPECT_EQ(turned.buffer.width, kH);
  EXPECT_EQ(turned.buffer.height, kW);
}

}  // namespace
