// The raw and VOX options dialogs, scripted on the offscreen display.
#include "audioui/RawAudioOptionsDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "ScopedKeyStore.h"
#include "audio/decoders/AudioExtensionTables.h"
#include "audioui/SampleRateText.h"
#include "base/system/SettingsAccess.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"

namespace {

PlatformWindow Dialog() { return PlatformGetActiveWindow(); }

// CB_GETCURSEL answers a negative index when nothing is selected; the text is then not fetched and
// the result is an empty string. CB_GETLBTEXT is given no buffer size, so an entry and its
// terminator must fit the 128 characters.
std::u16string SelectedText(int32_t id) {
  const int64_t i = PlatformSendDlgItemMessage(Dialog(), id, CB_GETCURSEL, 0, 0);
  char16_t text[128] = {};
  if (i >= 0) PlatformSendDlgItemMessage(Dialog(), id, CB_GETLBTEXT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(text));
  return text;
}

// The id fills the low word and the high word stays 0, as for a button click, so IDOK and IDCANCEL
// act like the real buttons.
void Command(int32_t id) { PlatformSendMessage(Dialog(), WM_COMMAND, static_cast<uint64_t>(id), 0); }

class RawOptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
  }
  void TearDown() override {
    SetRawAudioOptionsDialogHook(nullptr);
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
  ScopedKeyStore store;
};

// A row with stored 0 and accepted true is text that holds no number: OK closes the dialog and the
// source's rate stays chosen. The limits 6000 and 196000 themselves pass, their outer neighbours
// 5999 and 196001 don't, and the long run of nines must be refused instead of wrapping into the
// range.
TEST_F(RawOptionsDialog, TypedRatesAreReadAsNumbersWithinTheRange) {
  const struct {
    const char16_t* typed;
    bool accepted;
    int32_t stored;
  } cases[] = {
      {u"22050 Hz", true, 22050}, {u"22050", true, 22050},    {u"5999", false, 0},
      {u"196001", false, 0},      {u"6000", true, 6000},      {u"196000", true, 196000},
      {u"%s%n%s Hz", true, 0},    {u"99999999999999", false, 0},
  };
  for (const auto& c : cases) {
    LRawAudioOptions options = ReadRawAudioOptions(kRawAudioSection);
    // Starting from 1 and a saved 44100 lets the checks below tell a typed rate, which must turn
    // the flag to 0 and replace the setting, from one that was ignored.
    options.matchSourceSampleRate = 1;
    WriteSettingInt(kRawAudioSection, u"SampleRate", 44100);
    bool stillOpen = false;
    PlatformScriptInput([&] {
      PlatformSetDlgItemText(Dialog(), kRawRateComboId, c.typed);
      Command(IDOK);
    });
    // Both steps are queued before the dialog opens, because the call returns only once it is
    // closed. This one matters when OK was refused: it notes that the dialog is still there and
    // cancels it. After an accepted rate, the clearing below drops whatever is left in the queue.
    PlatformScriptInput([&] {
      stillOpen = Dialog() != 0;
      Command(IDCANCEL);
    });
    const bool ok = ShowRawAudioOptions(&options, 0);
    PlatformClearInputScript();
    EXPECT_EQ(ok, c.accepted) << std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)).c_str();
    if (!c.accepted) {
      EXPECT_TRUE(stillOpen);
      continue;
    }
    if (c.stored) {
      EXPECT_EQ(options.sampleRate, c.stored);
      EXPECT_EQ(options.matchSourceSampleRate, 0);
      EXPECT_EQ(ReadSettingInt(kRawAudioSection, u"SampleRate", 0), c.stored);
      EXPECT_FALSE(ReadSettingBool(kRawAudioSection, u"MatchSourceSampleRate", true));
    } else {
      EXPECT_EQ(options.matchSourceSampleRate, 1) << "text without a number means the source's rate";
    }
  }
}

// Parsing stops at the first character that is no digit, so "1,000" gives 1, while a leading space
// is skipped. Overlong numbers end at the int32_t limits.
TEST_F(RawOptionsDialog, RateParsingSaturatesAndIgnoresTheUnit) {
  EXPECT_EQ(ParseTypedSampleRate(u" 48000 Hz"), 48000);
  EXPECT_EQ(ParseTypedSampleRate(u"1,000"), 1);
  EXPECT_EQ(ParseTypedSampleRate(u"Hz"), 0);
  EXPECT_EQ(ParseTypedSampleRate(u"99999999999999999999"), 2147483647);
  EXPECT_EQ(ParseTypedSampleRate(u"-99999999999999999999"), -2147483647 - 1);
  EXPECT_EQ(ParseTypedSampleRate(nullptr), 0);
}

// Three channels have no entry of their own: the list shows Stereo, and OK then writes 2 to both
// the options and the settings, so merely opening and confirming changes the value.
TEST_F(RawOptionsDialog, StoredChannelsPickTheirEntryAndOddCountsSaveAsStereo) {
  const struct {
    uint8_t stored;
    const char16_t* shown;
    uint8_t saved;
  } cases[] = {{6, u"5.1", 6}, {3, u"Stereo", 2}, {1, u"Mono", 1}, {8, u"7.1", 8}};
  for (const auto& c : cases) {
    LRawAudioOptions options = DefaultRawAudioOptions(kRawAudioSection);
    options.channels = c.stored;
    std::u16string shown, rate, caption;
    PlatformScriptInput([&] {
      shown = SelectedText(kRawChannelsComboId);
      char16_t text[64] = {};
      PlatformGetDlgItemText(Dialog(), kRawRateComboId, text, 64);
      rate = text;
      PlatformGetWindowText(Dialog(), text, 64);
      caption = text;
      Command(IDOK);
    });
    ASSERT_TRUE(ShowRawAudioOptions(&options, 0));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(rate, u"44100 Hz");
    EXPECT_EQ(caption, u"Raw Encoder Options");
    EXPECT_EQ(options.channels, c.saved);
    EXPECT_EQ(ReadSettingInt(kRawAudioSection, u"Channels", 0), c.saved);
  }
}

TEST_F(RawOptionsDialog, RestoreDefaultsInTheVoxDialogSelectsDialogicAdpcm) {
  LRawAudioOptions options = DefaultRawAudioOptions(kVoxAudioSection);
  // Both values differ from the defaults, so the selections read after the restore command can't
  // be left over from the start.
  options.codec = 6;
  options.channels = 2;
  std::u16string before, format, rate, channels, caption;
  PlatformScriptInput([&] {
    before = SelectedText(kRawFormatComboId);
    char16_t text[64] = {};
    PlatformGetWindowText(Dialog(), text, 64);
    caption = text;
    Command(kRawRestoreDefaultsId);
    format = SelectedText(kRawFormatComboId);
    rate = SelectedText(kRawRateComboId);
    channels = SelectedText(kRawChannelsComboId);
    Command(IDOK);
  });
  ASSERT_TRUE(ShowVoxAudioOptions(&options, 0));
  EXPECT_EQ(caption, u"VOX Encoder Options");
  EXPECT_EQ(before, u"16 bit PCM (Big Endian)");
  EXPECT_EQ(format, u"Dialogic ADPCM");
  EXPECT_EQ(rate, u"Match Source");
  EXPECT_EQ(channels, u"Match Source");
  EXPECT_EQ(options.codec, 0);
  EXPECT_EQ(options.matchSourceChannels, 1);
  EXPECT_EQ(options.matchSourceSampleRate, 1);
  EXPECT_EQ(ReadSettingInt(kVoxAudioSection, u"Codec", -1), 0);
}

TEST_F(RawOptionsDialog, CancelMakesTheOpenerAnswerOneAndAsksOncePerImport) {
  SetRawAudioOptionsDialogHook(&AskRawAudioOptions);
  int shown = 0;
  // One step is queued for two calls: the second must return 0 because of the cleared ask flag,
  // without opening a dialog, which the count staying at 1 confirms.
  PlatformScriptInput([&] {
    ++shown;
    Command(IDCANCEL);
  });
  bool ask = true;
  EXPECT_EQ(AskRawAudioImportOptions(u"/tmp/a.vox", &ask, nullptr), 1);
  EXPECT_FALSE(ask);
  EXPECT_EQ(AskRawAudioImportOptions(u"/tmp/b.vox", &ask, nullptr), 0) << "asked once per import";
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ReadSettingInt(kVoxAudioSection, u"Codec", -1), -1) << "nothing saved on cancel";
}

}  // namespace
