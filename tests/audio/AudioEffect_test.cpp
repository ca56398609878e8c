/*
 * Checks that an effect's settings survive a trip through a file, and covers the small types used
 * along with effects. LTestEffect has one parameter of each stored shape, and the EffectFile
 * fixture writes an effect chunk to a scratch file and loads it back, so saving and loading meet
 * only in the bytes on disk. The tests of damaged files fill the chunk by hand instead of calling
 * Save. The others need no file and cover the base descriptor, the parameter records and a pair of
 * aligned float arrays, except the last, which saves and loads a pitch shifter.
 */
#include "audio/AudioEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScratchFolder.h"
#include "audio/AlignedFloatPair.h"
#include "audio/EffectParamInfo.h"
#include "audio/PitchShiftEffect.h"
#include "base/files/BufferedFile.h"
#include "base/containers/CheckedAlloc.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"

namespace {

constexpr uint32_t kKind = 77;
constexpr uint16_t kEffectChunk = 0x10;
constexpr uint16_t kGainTag = 0x2001, kCountTag = 0x2002, kDelayTag = 0x2003, kWidthTag = 0x2004;

// An effect with one parameter of each stored shape.
class LTestEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override { *out = source; }
  // Copies the parameters only; the header flag and value of the copy keep their defaults, as the
  // descriptor test expects. The caller owns the copy and deletes it.
  LAudioEffect* Clone() override {
    auto* copy = new LTestEffect;
    copy->gain = gain;
    copy->count = count;
    copy->delay = delay;
    copy->width = width;
    return copy;
  }
  void Save(LSdfWriter* writer) override {
    // The base part writes the header flag and value. Without this call they would not come back
    // on loading.
    LAudioEffect::Save(writer);
    // Stored with less precision than the double it comes from, so only a value that a float holds
    // exactly, such as 0.25, loads back equal.
    writer->WriteFloat(kGainTag, static_cast<float>(gain));
    SdfWriteInt(writer, kCountTag, count);
    writer->WriteInt64(kDelayTag, delay);
    SdfWriteInt(writer, kWidthTag, width);
  }
  // The tests of damaged files expect these starting values to be left untouched, so a change here
  // changes what they must compare with.
  double gain = 1.0;
  int32_t count = 3;
  int64_t delay = 250;
  int16_t width = 7;

 protected:
  // True says that the tag belongs to this effect, not that its value was taken: an item of the
  // wrong type or length leaves the member as it was. False marks an unknown tag, which is then
  // skipped.
  bool ReadParamItem(LSdfChildIterator* item) override {
    switch (item->child.tag) {
      case kGainTag: ReadDoubleItem(item, &gain); return true;
      case kCountTag: ReadInt32Item(item, &count); return true;
      case kDelayTag: ReadInt64Item(item, &delay); return true;
      case kWidthTag: ReadInt16Item(item, &width); return true;
      default: return false;
    }
  }
};

class EffectFile : public ::testing::Test {
 protected:
  // Opens a file whose root holds one effect chunk; write() fills the chunk.
  template <typename Fill>
  void Write(Fill fill) {
    LFileHandle file = PlatformCreateFile(folder_.Path("effect.lsdf").c_str(), kFileAccessRead | kFileAccessWrite,
                                          kFileShareRead, kFileCreateAlways);
    // A failed ASSERT ends only this helper, not the test that called it, so the test still goes
    // on to its Load.
    ASSERT_NE(file, kInvalidFileHandle);
    LSdfWriter writer(file);
    ASSERT_TRUE(SdfBeginFile(&writer, kKind));
    writer.BeginChunk(kEffectChunk, kSdfContainer, -1);
    fill(&writer);
    writer.EndChunk();
    ASSERT_TRUE(SdfWriterFinish(&writer));
    // The handle is closed before Load opens the same path, so the reader meets a finished file.
    PlatformCloseFile(file);
  }
  // Loads the effect chunk into effect; false when the file does not open.
  bool Load(LAudioEffect* effect) {
    LBufferedFile file;
    if (!file.Open(folder_.Path("effect.lsdf").c_str(), 0)) return false;
    LSdfReader reader(&file);
    if (!reader.Open(kKind)) return false;
    LSdfChildIterator root(&reader, reader.root);
    // Validity is asked first, because the tag means nothing when the root has no child.
    if (!SdfChildValid(&root) || root.child.tag != kEffectChunk) return false;
    effect->Load(&reader, root.child);
    // Read after loading, since a bad chunk header met on the way turns it false. Items read
    // before that point stay in the effect, so a false result does not mean an unchanged effect.
    return reader.ok;
  }
  ScratchFolder folder_;
};

TEST_F(EffectFile, SavedParametersAndHeaderLoadBack) {
  LTestEffect saved;
  saved.headerFlag = true;
  saved.headerValue = -42;
  saved.gain = 0.25;
  saved.count = 9;
  // Needs more than 32 bits: cut to an int32_t it would come back as 0. The negative values of the
  // other fields show in the same way that the sign is kept.
  saved.delay = 1LL << 40;
  saved.width = -3;
  Write([&](LSdfWriter* w) { saved.Save(w); });
  LTestEffect loaded;
  ASSERT_TRUE(Load(&loaded));
  EXPECT_TRUE(loaded.headerFlag);
  EXPECT_EQ(loaded.headerValue, -42);
  EXPECT_EQ(loaded.gain, 0.25);
  EXPECT_EQ(loaded.count, 9);
  EXPECT_EQ(loaded.delay, 1LL << 40);
  EXPECT_EQ(loaded.width, -3);
}

TEST_F(EffectFile, MissingWrongAndUnknownItemsLeaveTheValuesAlone) {
  Write([](LSdfWriter* w) {
    w->BeginChunk(kEffectHeaderChunkTag, kSdfContainer, -1);
    w->WriteByte(kEffectHeaderFlagTag, 2);                   // any non-zero byte is true
    SdfWriteInt(w, kEffectHeaderValueTag, 5);
    w->EndChunk();
    w->WriteString(0x2999, "unknown");                       // no parameter: skipped
    SdfWriteInt(w, kGainTag, 12);                            // a float parameter stored as an integer
    // Three bytes fit neither a 32-bit nor a 64-bit integer. The reader must refuse the value and
    // still step over exactly those three bytes, which the count item at the end proves by loading
    // as 11.
    const uint8_t three[3] = {1, 2, 3};
    w->WriteValue(kCountTag, kSdfInt32, three, 3);           // an integer of 3 bytes
    w->WriteValue(kDelayTag, kSdfInt64, three, 3);
    w->WriteFloat(kWidthTag, 4.0f);
    SdfWriteInt(w, kCountTag, 11);                           // a sound item after the damaged ones
  });
  LTestEffect loaded;
  ASSERT_TRUE(Load(&loaded));
  EXPECT_TRUE(loaded.headerFlag);
  EXPECT_EQ(loaded.headerValue, 5);
  EXPECT_EQ(loaded.gain, 1.0);
  EXPECT_EQ(loaded.delay, 250);
  EXPECT_EQ(loaded.width, 7);
  EXPECT_EQ(loaded.count, 11);
}

TEST_F(EffectFile, AnItemLongerThanItsParentStopsTheWalk) {
  Write([](LSdfWriter* w) {
    SdfWriteInt(w, kCountTag, 5);
    // A chunk header claiming far more bytes than the effect chunk holds.
    uint8_t header[12] = {};
    // The 12-byte chunk header by hand, low byte first: tag 0x2003 becomes 03 20, the type follows
    // at byte 2, and the length starts at byte 4. Byte 6 is its third byte, so 0x10 there means
    // 0x10 << 16 = 0x100000.
    header[0] = kDelayTag & 0xFF;
    header[1] = kDelayTag >> 8;
    header[2] = kSdfInt64;
    header[6] = 0x10;  // length 0x100000
    w->WriteRaw(header, sizeof header);
    w->WriteInt64(0, 0);
  });
  LTestEffect loaded;
  EXPECT_FALSE(Load(&loaded));
  EXPECT_EQ(loaded.count, 5);
  EXPECT_EQ(loaded.delay, 250);
}

TEST(LAudioEffect, BaseBehaviourOfTheDescriptor) {
  LTestEffect effect;
  char16_t name[260];
  EXPECT_EQ(std::u16string(effect.GetName(name)), u"Unnamed Effect");
  // The preset count used as an index is one past the last preset. The call must return 0 and also
  // empty the buffer, which the x makes visible.
  name[0] = u'x';
  EXPECT_EQ(effect.GetPresetName(effect.GetPresetCount(), name), 0);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(effect.FindPreset(), -1);
  EXPECT_EQ(effect.GetClassCode(), 1);
  EXPECT_EQ(effect.GetTypeId(), 0);
  EXPECT_TRUE(effect.IsAvailable());
  EXPECT_FALSE(effect.HasEditor());

  effect.headerFlag = true;
  effect.headerValue = 3;
  effect.gain = 0.5;
  LAudioEffect* copy = effect.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->headerFlag);
  EXPECT_EQ(copy->headerValue, 0);
  EXPECT_EQ(static_cast<LTestEffect*>(copy)->gain, 0.5);
  delete copy;
}

TEST(LEffectParamInfo, EachKindFillsItsSizeUnitAndRange) {
  // One record is described again and again, so each call has to replace the size, unit and range
  // left by the kind before it.
  LEffectParamInfo info;
  EXPECT_FALSE(info.defined);
  info.DescribeDiffusion(kEffectParamDiffusion);
  EXPECT_TRUE(info.defined);
  EXPECT_EQ(std::u16string(info.name), u"Diffusion");
  EXPECT_EQ(std::u16string(info.unit), u"%");
  EXPECT_EQ(info.valueSize, 1u);
  // The limits are untyped buffers of valueSize bytes and must be read through the type of the
  // kind: one unsigned byte here, a signed one for decibels, eight bytes for milliseconds.
  EXPECT_EQ(*static_cast<uint8_t*>(info.maximum), 100);

  info.DescribeMilliseconds(kEffectParamMilliseconds, 1, 5000, u"Delay");
  EXPECT_EQ(info.kind, kEffectParamMilliseconds);
  EXPECT_EQ(info.valueSize, 8u);
  EXPECT_EQ(std::u16string(info.unit), u"ms");
  int64_t high;
  std::memcpy(&high, info.maximum, 8);
  EXPECT_EQ(high, 5000);

  info.DescribeDecibels(kEffectParamDecibels, -60, 0, u"Threshold");
  EXPECT_EQ(info.valueSize, 1u);
  EXPECT_EQ(std::u16string(info.unit), u"dB");
  EXPECT_EQ(*static_cast<int8_t*>(info.minimum), -60);

  std::u16string longName(400, u'n');
  info.DescribeDouble(0.0, 1.0, longName.c_str(), u"");
  EXPECT_EQ(info.kind, kEffectParamDouble);
  EXPECT_EQ(info.valueSize, 8u);
  // The 400 characters are cut to 259, which together with the terminator makes 260.
  EXPECT_EQ(std::u16string(info.name).size(), 259u);

  info.DescribeInt16(kEffectParamInt16, -5, 5, u"Steps", u"st");
  EXPECT_EQ(info.valueSize, 2u);
  info.DescribeInt32(0, 20000, u"Frequency", u"Hz");
  EXPECT_EQ(info.kind, kEffectParamInt32);
  EXPECT_EQ(info.valueSize, 4u);
  EXPECT_EQ(std::u16string(info.unit), u"Hz");
}

void* RefuseAll(size_t) { return nullptr; }

TEST(LEffectParamInfo, RefusedBuffersLeaveTheRecordUndefined) {
  LEffectParamInfo info;
  // Succeeds first, so that there are a defined record and a buffer to lose. After the refused
  // second call neither may remain, or the old value would appear under the new description.
  info.DescribeInt32(0, 1, u"a", u"");
  SetRawAllocatorForTesting(&RefuseAll);
  info.DescribeInt32(0, 1, u"b", u"");
  SetRawAllocatorForTesting(nullptr);
  EXPECT_FALSE(info.defined);
  EXPECT_EQ(info.value, nullptr);
}

TEST(LAlignedFloatPair, AlignedZeroedFramesAndTheirOperations) {
  LAlignedFloatPair frame(8);
  ASSERT_NE(frame.real, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.real) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.imaginary) % 16, 0u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame.real[i] + frame.imaginary[i], 0.0f);

  for (int i = 0; i < 8; ++i) {
    frame.real[i] = static_cast<float>(i);
    frame.imaginary[i] = static_cast<float>(10 + i);
  }
  frame.MirrorConjugate(8);
  // Index 8 - k takes the real part of k and its imaginary part negated: index 5 gets 3 and -13
  // from index 3. Indices 0 and 4 are their own partners and keep their values, including the
  // imaginary 10 and 14.
  const float real[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  const float imaginary[8] = {10, 11, 12, 13, 14, -13, -12, -11};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(frame.real[i], real[i]) << i;
    EXPECT_EQ(frame.imaginary[i], imaginary[i]) << i;
  }
  // Only the real array is swapped: indices 0 and 4 trade their 0 and 4, while the imaginary array
  // still begins with 10.
  frame.SwapHalves(8);
  EXPECT_EQ(frame.real[0], 4.0f);
  EXPECT_EQ(frame.real[4], 0.0f);
  EXPECT_EQ(frame.imaginary[0], 10.0f);

  const float interleaved[6] = {1, 2, 3, 4, 5, 6};
  const float window[3] = {0.5f, 1.0f, 2.0f};
  // Takes channel 1 of 2, so samples 2, 4 and 6 times the window 0.5, 1 and 2 give 1, 4 and 12.
  // The imaginary part, 12 at index 2 until now, is cleared.
  frame.LoadWindowedChannel(interleaved, 3, window, 2, 1);
  EXPECT_EQ(frame.real[0], 1.0f);
  EXPECT_EQ(frame.real[1], 4.0f);
  EXPECT_EQ(frame.real[2], 12.0f);
  EXPECT_EQ(frame.imaginary[2], 0.0f);
  frame.LoadWindowed(interleaved, 3, window);
  EXPECT_EQ(frame.real[2], 6.0f);

  // Index 2 held 6 from the load above, so reading 0 shows that resizing clears the arrays rather
  // than keeping old samples.
  frame.Resize(3);
  EXPECT_EQ(frame.length, 3u);
  EXPECT_EQ(frame.real[2], 0.0f);
}

}  // namespace

namespace {

TEST_F(EffectFile, PitchShifterFactorIsSavedAsAFloat) {
  LPitchShiftEffect saved(kPitchShiftEffectTypeId);
  // 1.1 has no exact binary form. The nearest float, widened to a double again, is
  // 1.100000023841858, and that is what must load back.
  saved.factor = 1.1;
  Write([&](LSdfWriter* w) { saved.Save(w); });
  LPitchShiftEffect loaded(kPitchShiftEffectTypeId);
  ASSERT_TRUE(Load(&loaded));
  EXPECT_EQ(loaded.factor, 1.100000023841858);
  char16_t name[260];
  EXPECT_EQ(std::u16string(loaded.GetName(name)), u"Pitch Shifter");
}

}  // namespace
