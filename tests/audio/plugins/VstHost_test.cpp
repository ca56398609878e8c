// The VST 2 host with our own gain plug-in: only trusted paths load, the
// state travels as bytes and through the clip record's text, and the gain
// at 0.5 lowers a tone by 6.02 dB.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "Utf.h"
#include "audio/plugins/VstClipRecord.h"
#include "audio/plugins/VstHost.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"

namespace {

// The map is reached through a function because the captureless lambdas of the settings table can
// hold no reference to it.
std::map<std::u16string, std::u16string>& VstStore() {
  static std::map<std::u16string, std::u16string> values;
  return values;
}

// A settings store in memory naming the gain plug-in's folder or file.
class LVstSettingsStore {
 public:
  LVstSettingsStore() {
    VstStore().clear();
    // The last two entries, the writing functions, are null. These tests fill the map through Set,
    // so code that stores a setting cannot run under this table.
    static const LSettingsFunctions functions = {
        [](const char16_t* s, const char16_t* n, const char16_t* d, char16_t* out) {
          auto it = VstStore().find(std::u16string(s) + u"\\" + n);
          std::u16string v = it == VstStore().end() ? d : it->second;
          v.copy(out, 259);
          out[std::min<size_t>(v.size(), 259)] = 0;
          return it != VstStore().end();
        },
        [](const char16_t* s, const char16_t* n, int32_t d) {
          auto it = VstStore().find(std::u16string(s) + u"\\" + n);
          return it == VstStore().end() ? d : std::stoi(std::string(it->second.begin(), it->second.end()));
        },
        [](const char16_t*, const char16_t*, bool d) { return d; }, nullptr, nullptr};
    SetSettingsFunctions(&functions);
  }
  ~LVstSettingsStore() { SetSettingsFunctions(nullptr); }
  void Set(const char16_t* name, const std::string& value) {
    // Set always uses the section "VST Plugins", so callers give only the name, such as Count or
    // Folder0.
    VstStore()[std::u16string(u"VST Plugins\\") + name] = U16(value);
  }
};

const std::string kPlugin = RODUVIDO_TEST_GAIN_VST;
std::string Folder() { return kPlugin.substr(0, kPlugin.rfind('/')); }

TEST(VstHost, OnlyScannedPluginsOrPluginsInTheFoldersLoad) {
  LVstSettingsStore settings;
  {
    LVstEffect untrusted(U16(kPlugin).c_str());
    EXPECT_FALSE(untrusted.IsAvailable());
    EXPECT_NE(std::u16string(untrusted.refusal).find(u"not loaded"), std::u16string::npos);
  }
  settings.Set(u"Count", "1");
  // The stored path has an extra "/./" in it, so it matches the plug-in only if both paths are
  // brought to one form before they are compared.
  settings.Set(u"Path0", Folder() + "/./" + kPlugin.substr(kPlugin.rfind('/') + 1));
  EXPECT_TRUE(LVstEffect(U16(kPlugin).c_str()).IsAvailable());
  // The count of scanned plug-ins goes back to 0, which takes Path0 out of use. The next load can
  // then succeed only through the folder list.
  settings.Set(u"Count", "0");
  settings.Set(u"FolderCount", "1");
  settings.Set(u"Folder0", Folder());
  EXPECT_TRUE(LVstEffect(U16(kPlugin).c_str()).IsAvailable());
  // A path that climbs out of the folder and back is judged by where it lands.
  EXPECT_TRUE(IsTrustedVstPath(U16(Folder() + "/../" + Folder().substr(Folder().rfind('/') + 1) + "/gain_vst.so").c_str()));
  EXPECT_FALSE(IsTrustedVstPath(u"/bin/sh"));
  EXPECT_FALSE(IsTrustedVstPath(U16(Folder()).c_str()));  // the folder itself is no plug-in
}

TEST(VstHost, TheGainAtOneHalfLowersATone) {
  LVstSettingsStore settings;
  settings.Set(u"FolderCount", "1");
  settings.Set(u"Folder0", Folder());
  auto* effect = new LVstEffect(U16(kPlugin).c_str());
  // The effect is counted by reference, and the test takes its own reference so that it can go on
  // using the effect beside the processor made from it.
  effect->AddRef();
  ASSERT_TRUE(effect->IsAvailable());
  // The gain travels as the raw bytes of a float, lowest byte first: 0.5 is 0x3F000000, hence 3F
  // at the end.
  const uint8_t half[4] = {0x00, 0x00, 0x00, 0x3F};  // 0.5f
  effect->SetState(half, 4);
  EXPECT_EQ(effect->GetState(), std::vector<uint8_t>(half, half + 4));
  LAudioSourceRef tone(new LFunctionSource(44100, 2, 44100, [](int64_t f, int c) {
    return float(0.5 * std::sin(2 * 3.141592653589793 * (c ? 440 : 1000) * double(f) / 44100.0));
  }));
  LAudioSourceRef out;
  effect->CreateProcessor(&out, tone);
  std::vector<float> samples = ReadAll(out.get(), 44100, 10000);
  // Samples are interleaved, so f * 2 + 1 is the second channel, the 440 Hz tone. The factors
  // reduce to 0.25, the source's peak of 0.5 halved by the gain. A step of 37 frames checks about
  // 1200 places over the whole second.
  for (int64_t f = 0; f < 44100; f += 37)
    ASSERT_FLOAT_EQ(samples[f * 2 + 1], 0.25f * float(std::sin(2 * 3.141592653589793 * 440 * double(f) / 44100.0)) * 2.0f * 0.5f);
  // The processor is let go first and the test's own reference after it, so the effect is still
  // there while the processor is torn down.
  out = LAudioSourceRef();
  effect->Release();
}

TEST(VstHost, TheClipRecordWritesPathAndStateAndReadsThemBack) {
  LVstSettingsStore settings;
  settings.Set(u"FolderCount", "1");
  settings.Set(u"Folder0", Folder());
  LVstClipRecord empty;
  LStringA text;
  empty.Write(&text);
  EXPECT_STREQ(text.c_str(), "");

  LVstClipRecord record;
  // The state is written as two hex digits a byte in memory order, so 0000003F is again the gain
  // of 0.5. The length counts bytes, not digits: 4 for these eight.
  record.Read(("vstpath=" + kPlugin + "&vstparas=0000003F&vstparalen=4").c_str());
  ASSERT_TRUE(record.plugin && record.plugin->IsAvailable());
  record.Write(&text);
  EXPECT_EQ(std::string(text.c_str()), "vstpath=" + kPlugin + "&vstparas=0000003F&vstparalen=4");

  LVstClipRecord copy(record);
  EXPECT_TRUE(copy.Equals(record));
  // A copied record shares the plug-in of the first instead of loading a second one.
  EXPECT_EQ(copy.plugin, record.plugin);
  // A wrong length loads the plug-in without its state.
  copy.Read(("vstpath=" + kPlugin + "&vstparas=00AB7&vstparalen=3").c_str());
  // Five digits cannot make three bytes, so the state is dropped. The read gives the copy a
  // plug-in of its own and leaves the one in the first record alone.
  EXPECT_NE(copy.plugin, record.plugin);
  EXPECT_FALSE(copy.Equals(record));
  copy.Write(&text);
  // The fresh plug-in still has its default gain of 1, which is 0x3F800000 and so reads 0000803F
  // in memory order.
  EXPECT_NE(std::string(text.c_str()).find("&vstparas=0000803F&vstparalen=4"), std::string::npos);

  // An untrusted path leaves the effect unavailable: nothing written, sound passes.
  LVstClipRecord stranger;
  stranger.Read("vstpath=/tmp/evil.so&vstparas=00AB7F&vstparalen=3");
  // The record still holds an effect object for the refused path; callers must ask IsAvailable and
  // not merely test the pointer.
  ASSERT_TRUE(stranger.plugin);
  EXPECT_FALSE(stranger.plugin->IsAvailable());
  stranger.Write(&text);
  EXPECT_STREQ(text.c_str(), "");
  LAudioSourceRef in(new LFunctionSource(44100, 1, 10, [](int64_t, int) { return 0.5f; }));
  LAudioSourceRef out;
  stranger.BuildNode(&out, in);
  EXPECT_EQ(out.get(), in.get());
}

}  // namespace
