// The effect base: the fan-out of keyframe operations to parameters, the
// union of key ranges, the preset name, and the pass-through nodes and the
// node factory.
#include <string>

#include "EffectTestSupport.h"
#include "Utf.h"
#include "base/media/AudioSource.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "frame/ColorFrameSource.h"
#include "frame/FrameSource.h"

namespace {

// An effect with two number parameters, as multi-parameter classes are built.
class TwoParamEffect : public LEffect {
 public:
  TwoParamEffect() : LEffect(kEffectTypeGlow) {}
  TwoParamEffect(const TwoParamEffect& other) : LEffect(other), a(other.a), b(other.b) {}
  LEffect* Clone() const override { return new TwoParamEffect(*this); }
  bool Equals(const LEffect& other) const override { return other.typeId == typeId; }
  bool HasKeyframes() const override { return a.HasKeyframes() || b.HasKeyframes(); }
  int32_t GetParamCount() const override { return 2; }
  // An index outside the two parameters gives null. The overload below has to answer the same way,
  // since which one runs depends on whether the effect is const.
  const LEffect* GetParam(int32_t i) const override { return i == 0 ? &a : i == 1 ? &b : nullptr; }
  LEffect* GetParam(int32_t i) override { return i == 0 ? &a : i == 1 ? &b : nullptr; }

  LEffectParam a{kEffectTypeGlow, 0, 1, -100, 100};
  LEffectParam b{kEffectTypeGlow, 0, 1, -100, 100};
};

// No parameters at all.
class BareEffect : public LEffect {
 public:
  BareEffect() : LEffect(kEffectTypeClearMask) {}
  LEffect* Clone() const override { return new BareEffect(*this); }
  bool Equals(const LEffect& other) const override { return true; }
};

TEST(EffectBase, OperationsReachEveryParameter) {
  TwoParamEffect e;
  e.a.SetValueAt(0.2, 5);
  // The key's address is kept and used after the shift and the scaling, so those operations have
  // to move keys in place and not rebuild the list.
  LKeyframe* bKey = e.b.SetValueAt(0.4, 6);
  e.ShiftKeyframes(0.1);
  e.ScaleKeyframes(2);
  // The shift comes first: (0.2 + 0.1) * 2 = 0.6 for a and (0.4 + 0.1) * 2 = 1.0 for b. In the
  // other order a would end at 0.5.
  EXPECT_DOUBLE_EQ(e.a.keys->position, 0.6);
  EXPECT_DOUBLE_EQ(e.b.keys->position, 1.0);
  // The call goes to the effect, not to b, so the effect has to find which parameter holds the
  // key.
  EXPECT_TRUE(e.MoveKeyframe(bKey, 0.3));
  EXPECT_DOUBLE_EQ(e.b.keys->position, 0.3);
  EXPECT_TRUE(e.RemoveKeyframe(bKey));
  // Removing the last key leaves its value behind as the constant value, so the parameter does not
  // jump back to its default. ClearKeyframes below does the same for a.
  EXPECT_EQ(e.b.value, 6);
  EXPECT_FALSE(e.RemoveKeyframe(bKey));
  e.ClearKeyframes();
  EXPECT_FALSE(e.a.HasKeyframes());
  EXPECT_EQ(e.a.value, 5);
}

TEST(EffectBase, AnEffectWithoutParametersAnswersWithoutWork) {
  BareEffect e;
  double first = -1, last = -1;
  // The effect's own address serves as a key that no parameter can hold, so both calls must answer
  // false.
  EXPECT_FALSE(e.RemoveKeyframe(&e));
  EXPECT_FALSE(e.MoveKeyframe(&e, 0.5));
  EXPECT_FALSE(e.GetKeyTimeRange(&first, &last));
  // The starting values of -1 show that a failed range query leaves the caller's variables alone.
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  e.ClearKeyframes();
  e.ReverseKeyframes();
  e.TrimKeyframes(0.5, true);
  LStringA text;
  // Text put in beforehand shows that WriteParams replaces the content instead of appending to it,
  // even when there is nothing to write.
  text.AppendText("old");
  e.WriteParams(&text);
  EXPECT_STREQ(text.c_str(), "");
  int32_t result = 0;
  EXPECT_FALSE(e.QueryFeature());
  EXPECT_EQ(e.RunFeature(&result), 2);
  EXPECT_EQ(result, 2);
}

TEST(EffectBase, KeyRangeIsTheUnionOfTheActiveParameters) {
  TwoParamEffect e;
  e.a.SetValueAt(0.2, 5);
  e.a.SetValueAt(0.5, 5);
  e.b.SetValueAt(0.1, 5);
  e.b.SetValueAt(0.3, 5);
  double first = 0, last = 0;
  ASSERT_TRUE(e.GetKeyTimeRange(&first, &last));
  // The start comes from b and the end from a, so taking the range of either parameter alone would
  // fail.
  EXPECT_EQ(first, 0.1);
  EXPECT_EQ(last, 0.5);
  for (LKeyframe* k = e.b.keys; k; k = k->next) k->value = 0;  // keys, but neutral
  ASSERT_TRUE(e.GetKeyTimeRange(&first, &last));
  // With its values at 0, b no longer counts as active although its keys remain, so the range
  // shrinks to that of a.
  EXPECT_EQ(first, 0.2);
  EXPECT_EQ(last, 0.5);
}

TEST(EffectBase, SplittingAMultiParameterEffectSplitsEachParameter) {
  TwoParamEffect e;
  e.a.SetValueAt(0, 0);
  e.a.SetValueAt(1, 100);
  e.b.userData = 8;
  e.b.flags = 4;
  // The tail has to begin as a full copy: SplitKeyframes then cuts this effect and the copy down
  // to their own halves.
  TwoParamEffect tail(e);
  e.SplitKeyframes(&tail, 0.5);
  // At 0.5 the line from 0 to 100 stands at 50, which becomes the end of one half and the start of
  // the other. The positions of each half are stretched to 0 to 1 again.
  EXPECT_EQ(Keys(e.a.keys), (std::vector<std::pair<double, double>>{{0, 0}, {1, 50}}));
  EXPECT_EQ(Keys(tail.a.keys), (std::vector<std::pair<double, double>>{{0, 50}, {1, 100}}));
  // b has no keys to split, but its other fields must still be present in the tail afterwards.
  EXPECT_EQ(tail.b.userData, 8);
  EXPECT_EQ(tail.b.flags, 4u);
}

TEST(EffectBase, PresetNamesKeepAtMost259Characters) {
  BareEffect e;
  EXPECT_EQ(U8(e.GetPresetName()), "Default Preset");
  std::u16string longName(300, u'x');
  // The result is the number of characters kept, not the number offered. An empty name and a null
  // pointer both report 0.
  EXPECT_EQ(e.SetPresetName(longName.c_str()), 259);
  EXPECT_EQ(std::u16string(e.GetPresetName()), longName.substr(0, 259));
  EXPECT_EQ(e.SetPresetName(u""), 0);
  EXPECT_EQ(e.SetPresetName(nullptr), 0);
}

// Records what it was asked and builds a colour source for the Blur only.
class RecordingNodeFactory : public LEffectNodeFactory {
 public:
  bool CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                        const LImageFormat& target) override {
    // The type is noted before the factory declines, so a test can tell an effect that was refused
    // from one that never asked.
    asked = effect.typeId;
    if (effect.typeId != kEffectTypeBlur) return false;
    // The node is handed over to the output pointer, and the plain copy of its address is there
    // for comparison only.
    out.Attach(made = new LColorFrameSource(upstream->format, 0x00FF00, 1000, false));
    return true;
  }
  bool CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, const LEffect& effect, int64_t,
                       int64_t) override {
    asked = effect.typeId;
    return false;
  }
  int32_t asked = 0;
  LFrameSource* made = nullptr;
};

TEST(EffectNodes, EffectsPassThroughUntilAFactoryBuildsTheirNode) {
  LFrameSourcePtr upstream(new LColorFrameSource(LVideoFormat(), 0, 500, false));
  LImageFormat target;
  EffectPtr blur = Make(kEffectTypeBlur), negative = Make(kEffectTypeNegative), clear = Make(kEffectTypeClearMask);
  LFrameSourcePtr out;
  // Without a factory the very same upstream object comes back, not a wrapper around it.
  EXPECT_EQ(blur->CreateRenderNode(out, upstream, target).get(), upstream.get());

  RecordingNodeFactory factory;
  SetEffectNodeFactory(&factory);
  EXPECT_EQ(blur->CreateRenderNode(out, upstream, target).get(), factory.made);
  EXPECT_EQ(negative->CreateRenderNode(out, upstream, target).get(), upstream.get());  // declined
  EXPECT_EQ(factory.asked, kEffectTypeNegative);
  // Set back to 0 so that the next check can tell whether the factory was called at all.
  factory.asked = 0;
  EXPECT_EQ(clear->CreateRenderNode(out, upstream, target).get(), upstream.get());
  EXPECT_EQ(factory.asked, 0);  // the mask end never asks for a node

  // Sound passes video effects by; the Pan effect asks for its node.
  LAudioSourceRef sound;
  // A null sound source is replaced by the shared silent source, so the caller receives something
  // it can read.
  EXPECT_EQ(blur->CreateAudioNode(sound, LAudioSourceRef(), 0, 0).get(), GetSilentAudioSource());
  EffectPtr pan = Make(kEffectTypePan);
  pan->CreateAudioNode(sound, LAudioSourceRef(), 0, 0);
  EXPECT_EQ(factory.asked, kEffectTypePan);
  EXPECT_EQ(pan->CreateRenderNode(out, upstream, target).get(), upstream.get());
  Make(kEffectTypeTelephone)->CreateAudioNode(sound, LAudioSourceRef(), 0, 0);
  EXPECT_EQ(factory.asked, kEffectTypeTelephone);
  clear->CreateAudioNode(sound, LAudioSourceRef(), 0, 0);
  EXPECT_EQ(factory.asked, kEffectTypeTelephone);  // the mask end has no sound node
  // The factory is a local object known to the effects by its address, so it must be withdrawn
  // before it goes out of scope.
  SetEffectNodeFactory(nullptr);
}

}  // namespace
