// The Equalizer, Surround Sound and VST Plugins classes as the program makes
// them: the factory gives each its own class, a new Equalizer writes its two
// flat points, copies compare equal, and a VST effect naming an untrusted
// library passes the sound through.
#include <string>

#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "base/media/AudioSource.h"
#include "effects/EffectClassTable.h"
#include "project/Effect.h"

namespace {

std::string Text(const LEffect& e) {
  LStringA out;
  e.WriteParams(&out);
  return out.c_str();
}

TEST(AudioEffectClasses, TheFactoryMakesTheRecordsOfTheThreeTypes) {
  program_test::World();
  LEffect* eq = MakeEffect(1010);
  ASSERT_TRUE(eq);
  EXPECT_EQ(Text(*eq), "iPresetIndex=0&iDisplayIndex=0&nPoints=2&Point0X=10000&Point0Y=0&Point1X=20000000&Point1Y=0");
  eq->ReadParams("iDisplayIndex=1&nSliders=10&Depth3=-4");
  LEffect* copy = CloneEffect(*eq);
  ASSERT_TRUE(copy);
  EXPECT_EQ(Text(*copy), "iPresetIndex=0&iDisplayIndex=1&nSliders=10&Depth3=-4");

  LEffect* surround = MakeEffect(1013);
  ASSERT_TRUE(surround);
  surround->ReadParams("nSpeaks=2&dWeight0=1.000000&posx0=0.000000&posy0=0.000000&dWeight1=1.000000&posx1=1.000000&posy1=0.000000");
  EXPECT_EQ(Text(*surround).rfind("nSpeaks=2&", 0), 0u);

  LEffect* vst = MakeEffect(1028);
  ASSERT_TRUE(vst);
  vst->ReadParams("vstpath=/bin/true&vstparas=00AB7F&vstparalen=3");
  EXPECT_EQ(Text(*vst), "");
  LAudioSourceRef in(nullptr);
  LAudioSourceRef out;
  vst->CreateAudioNode(out, in, 0, 1000);
  EXPECT_EQ(out.get(), in.get());
  for (LEffect* e : {eq, copy, surround, vst}) delete e;
}

}  // namespace
