// Stored device texts resolve to descriptors over a fixed list of hinted
// PCMs (a double of the sound system's hints).
#include "audio/SoundDevice.h"
#include "audio/SoundOutput.h"

#include <map>

#include <gtest/gtest.h>

#include "base/system/SettingsAccess.h"

namespace {

std::vector<LSoundHint> outputs;
std::vector<LSoundHint> inputs;

// Reads the globals on each call, so a test can change the lists after SetUp has installed this
// function.
void FixedHints(bool output, std::vector<LSoundHint>* hints) { *hints = output ? outputs : inputs; }

// Settings in memory, keyed "section/name".
std::map<std::u16string, std::u16string> settings;
std::u16string Key(const char16_t* section, const char16_t* name) { return std::u16string(section) + u"/" + name; }
// Slots are filled by position, so their order must match the struct. The third, where the
// recorder tests put a bool reader, stays null here.
const LSettingsFunctions kMemorySettings = {
    [](const char16_t* section, const char16_t* name, const char16_t* defaultText, char16_t* out) {
      auto it = settings.find(Key(section, name));
      std::u16string v = it == settings.end() ? defaultText : it->second;
      // Cuts the text to 259 units so that the terminator still fits; out must have room for 260.
      v.resize(std::min<size_t>(v.size(), 259));
      std::copy(v.begin(), v.end(), out);
      out[v.size()] = 0;
      return it != settings.end();
    },
    [](const char16_t* section, const char16_t* name, int32_t defaultValue) {
      auto it = settings.find(Key(section, name));
      // Integers are kept as text. Narrowing unit by unit is enough for ASCII digits and a sign,
      // and std::stoi throws if the text doesn't begin with a number.
      return it == settings.end() ? defaultValue : std::stoi(std::string(it->second.begin(), it->second.end()));
    },
    nullptr,
    [](const char16_t* section, const char16_t* name, const char16_t* text) {
      settings[Key(section, name)] = text;
      return 0;
    },
    [](const char16_t* section, const char16_t* name, int32_t value) {
      // Written as decimal text into the same map, so a test can compare the stored string and the
      // integer reader can parse it back.
      std::string digits = std::to_string(value);
      settings[Key(section, name)] = std::u16string(digits.begin(), digits.end());
      return 0;
    },
};

class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Order matters: entry 0 of the list is the default, so the hint at place n has index n + 1 by
    // name. The first and third share a description on purpose, to show which one a lookup by
    // description picks.
    outputs = {{"sysdefault:CARD=PCH", "HDA Intel PCH"},
               {"hdmi:CARD=HDMI,DEV=0", "HDA Intel HDMI"},
               {"front:CARD=PCH,DEV=0", "HDA Intel PCH"}};
    inputs = {{"hw:CARD=USB,DEV=0", "USB Microphone"}};
    SetSoundHintLister(&FixedHints);
  }
  void TearDown() override { SetSoundHintLister(nullptr); }
  // A list's text resolves as the stored setting would.
  static LSoundDevice Resolve(const char16_t* text) {
    // Resolves the text by both routes and expects the same kind and index. A mismatch is recorded
    // without ending the test, and the caller checks the remaining fields on the listed descriptor
    // only.
    LSoundDevice stored;
    ResolveSoundDeviceText(stored, text);
    LSoundDevice listed = LSoundDevice::FromName(text);
    EXPECT_EQ(listed.kind, stored.kind);
    EXPECT_EQ(listed.listIndex, stored.listIndex);
    return listed;
  }
};

TEST_F(SoundDeviceTest, StoredTextsGiveKindsIndexesAndPcms) {
  struct Case {
    const char16_t* text;
    int32_t kind;
    int32_t index;
    const char* pcm;
    const char16_t* plain;
  } cases[] = {
      {u"[DirectSound] Default Playback Device", kSoundDeviceLoopBuffer, 0, "", u"Default Playback Device"},
      {u"[DirectSound] [Default Sound Out]", kSoundDeviceLoopBuffer, 0, "", u"Default Playback Device"},
      {u"", kSoundDeviceLoopBuffer, 0, "", u"Default Playback Device"},
      // No prefix: a looping-buffer name; a lower-case prefix still counts.
      {u"hdmi:CARD=HDMI,DEV=0", kSoundDeviceLoopBuffer, 2, "hdmi:CARD=HDMI,DEV=0", u"hdmi:CARD=HDMI,DEV=0"},
      {u"[directsound] sysdefault:CARD=PCH", kSoundDeviceLoopBuffer, 1, "sysdefault:CARD=PCH", u"sysdefault:CARD=PCH"},
      // Names compare exactly: another case finds nothing and the primary plays.
      {u"[DirectSound] SYSDEFAULT:CARD=PCH", kSoundDeviceLoopBuffer, -1, "", u"SYSDEFAULT:CARD=PCH"},
      // Described devices: the last of equal descriptions wins.
      {u"[CoreAudio] HDA Intel PCH", kSoundDeviceRenderRing, 4 + 3 - 1, "", u"HDA Intel PCH"},
      {u"[CoreAudio] Gone Away", kSoundDeviceNone, 3, "", u"Gone Away"},
      {u"[ASIO] Any Driver", kSoundDeviceNone, 3, "", u"Any Driver"},
      {u"[MME] Speakers", kSoundDeviceNone, 3, "", u"Speakers"},
      {u"[ASIO]", kSoundDeviceLoopBuffer, 0, "", u"Default Playback Device"},
  };
  for (const Case& c : cases) {
    LSoundDevice d = Resolve(c.text);
    // The test texts are ASCII, so narrowing each unit leaves them readable in a failure message.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.listIndex, c.index);
    EXPECT_STREQ(d.pcmName, c.pcm);
    EXPECT_EQ(std::u16string(d.plainName), c.plain);
  }
  LSoundDevice ring = Resolve(u"[CoreAudio] HDA Intel PCH");
  // A ring descriptor carries no PCM name of its own, so the PCM is looked up from the
  // description; the third hint is found, in agreement with index 6.
  EXPECT_EQ(FindCoreAudioOutputPcm(ring), "front:CARD=PCH,DEV=0");
  EXPECT_EQ(std::u16string(ring.displayName), u"[CoreAudio] HDA Intel PCH");
}

TEST_F(SoundDeviceTest, WithoutHintedOutputsTheDefaultIsTheBlockQueue) {
  // Emptied after SetUp, which filled it. With no hints the count is 0, so the default entry isn't
  // counted alone, and the empty text that gave a looping buffer above now gives the block queue.
  outputs.clear();
  EXPECT_EQ(CountDirectSoundDevices(), 0);
  LSoundDevice d = Resolve(u"");
  EXPECT_EQ(d.kind, kSoundDeviceBlockQueue);
  EXPECT_EQ(d.listIndex, 0);
  EXPECT_EQ(std::u16string(d.displayName), u"[MME] Default Playback Device");
}

TEST_F(SoundDeviceTest, PrefixesAreTheFirstWordWithoutRegardToCase) {
  EXPECT_EQ(ParseSoundDevicePrefix(u"[mme] x"), kSoundDeviceBlockQueue);
  // A tab ends the prefix word just as a space does, and so does the end of the text in the next
  // check.
  EXPECT_EQ(ParseSoundDevicePrefix(u"[COREAUDIO]\tx"), kSoundDeviceRenderRing);
  EXPECT_EQ(ParseSoundDevicePrefix(u"[Asio]"), kSoundDeviceAsio);
  EXPECT_EQ(ParseSoundDevicePrefix(u"[CoreAudio]x"), kSoundDeviceLoopBuffer);  // not a word of its own
  EXPECT_EQ(ParseSoundDevicePrefix(u"Speakers"), kSoundDeviceLoopBuffer);
}

TEST_F(SoundDeviceTest, InputsResolveByTheirListTextAndNameTheirChannels) {
  // One hinted input makes four entries: the default, the PCM by name, the same device by
  // description and the streaming entry. An index past them gives an empty name.
  EXPECT_EQ(GetSoundInputName(0), u"[Default Sound In]");
  EXPECT_EQ(GetSoundInputName(1), u"hw:CARD=USB,DEV=0");
  EXPECT_EQ(GetSoundInputName(2), u"[CoreAudio] USB Microphone");
  EXPECT_EQ(GetSoundInputName(3), u"Record Streaming Audio");
  EXPECT_EQ(GetSoundInputName(4), u"");

  LSoundInputDevice d;
  FindSoundInputDevice(d, u"[CoreAudio] USB Microphone", 1);
  EXPECT_EQ(d.kind, 2);
  EXPECT_EQ(d.listIndex, 2);
  EXPECT_EQ(d.channelEntry, 1);
  // The same descriptor is reused for each lookup, so a lookup has to overwrite what the previous
  // one left in the kind and index.
  FindSoundInputDevice(d, u"Record Streaming Audio", 0);
  EXPECT_EQ(d.listIndex, 3);
  FindSoundInputDevice(d, u"", 0);  // nothing stored: the default input
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.listIndex, 0);

  // A described stereo input has exactly two channel entries.
  EXPECT_EQ(CountSoundInputChannels(2), 2);
  EXPECT_EQ(GetSoundInputChannelName(2, 0), u"Channel 1: Left");
  EXPECT_EQ(GetSoundInputChannelName(2, 1), u"Channel 2: Right");
  EXPECT_EQ(GetSoundInputChannelName(2, 2), u"");
  // Entries count from 0 but labels from 1. One channel is labelled Mono and two are Left and
  // Right, while entry 4 of six gets its number alone.
  EXPECT_EQ(ChannelEntryName(1, 0), u"Channel 1: Mono");
  EXPECT_EQ(ChannelEntryName(6, 4), u"Channel 5");
  // Index 9 lies beyond the last entry, 3, and counts no channels.
  EXPECT_EQ(CountSoundInputChannels(9), 0);
}

TEST_F(SoundDeviceTest, SettingsStoreTheListTextsAndTheChannelEntry) {
  // The map is global, so entries left by an earlier run of the test are dropped before the table
  // is installed.
  settings.clear();
  SetSettingsFunctions(&kMemorySettings);
  LSoundDevice out;
  ReadSoundDeviceSetting(out, u"Settings", u"PlayDevice");  // nothing stored
  EXPECT_EQ(out.kind, kSoundDeviceLoopBuffer);
  EXPECT_EQ(out.listIndex, 0);
  settings[u"Player/SoundOutDevice"] = u"[DirectSound] front:CARD=PCH,DEV=0";
  ReadSoundDeviceSetting(out, u"Player", u"SoundOutDevice");
  EXPECT_STREQ(out.pcmName, "front:CARD=PCH,DEV=0");
  EXPECT_EQ(out.listIndex, 3);

  LSoundInputDevice input;
  FindSoundInputDevice(input, u"[CoreAudio] USB Microphone", 1);
  // One call writes two settings: the list text under the given name, and the channel entry under
  // that name with "Channel" appended. Reading back needs both to restore the same descriptor.
  WriteSoundInputSetting(u"RecordDevice", input);
  EXPECT_EQ(settings[u"Settings/RecordDevice"], u"[CoreAudio] USB Microphone");
  EXPECT_EQ(settings[u"Settings/RecordDeviceChannel"], u"1");
  LSoundInputDevice back;
  ReadSoundInputSetting(back, u"RecordDevice");
  EXPECT_EQ(back.listIndex, input.listIndex);
  EXPECT_EQ(back.channelEntry, 1);
  // The level is held to -127..127: -500 becomes -127 and 300 becomes 127, while -126 and -127
  // pass unchanged, which puts the lower limit at -127 itself.
  for (auto [stored, level] : {std::pair{u"-126", -126}, {u"-127", -127}, {u"-500", -127}, {u"300", 127}, {u"-5", -5}}) {
    settings[u"Player/Volume"] = stored;
    EXPECT_EQ(ReadPlayerVolumeSetting(), level);
  }
  // With the entry erased, the level falls back to 0 instead of keeping the last one read.
  settings.erase(u"Player/Volume");
  EXPECT_EQ(ReadPlayerVolumeSetting(), 0);
  SetSettingsFunctions(nullptr);
}

}  // namespace
