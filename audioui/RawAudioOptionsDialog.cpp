/*
 * Shows one modal options page for two kinds of headerless audio, with the section string choosing
 * the title, the default format and where the options are saved. OnInitDialog turns the caller's
 * options into combo positions and text; OnOK turns them back, working on a copy that replaces the
 * caller's options and is saved only once the sample rate is accepted. The public entry points all
 * end in ShowRawAudioOptionsDialog and differ only in the section and the window type they take.
 */
#include "audioui/RawAudioOptionsDialog.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "app/KnowledgeBaseArticle.h"
#include "audioui/SampleRateText.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/ControlLists.h"
#include "ui/window/ListViewColumns.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowPlacement.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr int16_t kWidth = 230, kHeight = 96;
constexpr int32_t kHelpArticle = 10259;

// Match Source must stay first, since position 0 is selected for it, and must be spelled like
// kMatchSource, since OnOK compares the text. The other entries are only suggestions, as the box
// also accepts typing.
const char16_t* const kRates[] = {u"Match Source", u"6000 Hz",  u"8000 Hz",   u"11025 Hz",  u"16000 Hz",
                                  u"22050 Hz",     u"24000 Hz", u"32000 Hz",  u"44100 Hz",  u"48000 Hz",
                                  u"64000 Hz",     u"88200 Hz", u"96000 Hz",  u"176400 Hz", u"192000 Hz"};
// The positions are mapped to channel counts by hand in OnInitDialog and OnOK; a change of order
// here needs both changed.
const char16_t* const kChannels[] = {u"Match Source", u"Mono", u"Stereo", u"5.1", u"7.1"};
constexpr const char16_t* kMatchSource = u"Match Source";

// Keeps plain pointers to the caller's options and section string, so both must outlive the modal
// call.
class LRawOptionsDialog final : public LWindow {
 public:
  LRawOptionsDialog(LRawAudioOptions* options, const char16_t* section) : options_(options), section_(section) {}
  ~LRawOptionsDialog() override { DestroyBalloonTip(&balloon_); }

  // Compares the characters, not the pointers, so a section string from elsewhere with the same
  // text also counts.
  bool IsVox() const { return std::u16string_view(section_) == kVoxAudioSection; }

  void OnInitDialog() override {
    PlatformSetWindowText(hwnd, IsVox() ? u"VOX Encoder Options" : u"Raw Encoder Options");
    ClearComboBoxItems(this, kRawFormatComboId);
    for (int32_t i = 0; i < kRawAudioCodecCount; ++i) AddComboBoxString(this, kRawFormatComboId, RawAudioCodecName(i));
    for (const char16_t* r : kRates) AddComboBoxString(this, kRawRateComboId, r);
    for (const char16_t* c : kChannels) AddComboBoxString(this, kRawChannelsComboId, c);
    const LRawAudioOptions& o = *options_;
    // A stored codec outside the list selects the first format instead of leaving the box empty.
    PlatformSendDlgItemMessage(hwnd, kRawFormatComboId, CB_SETCURSEL,
                               o.codec >= 0 && o.codec < kRawAudioCodecCount ? static_cast<uint64_t>(o.codec) : 0, 0);
    // A rate of 0 is no usable rate, so it is shown as Match Source too.
    if (o.matchSourceSampleRate || o.sampleRate == 0) {
      PlatformSendDlgItemMessage(hwnd, kRawRateComboId, CB_SETCURSEL, 0, 0);
    } else {
      // Written as text and not as a position, so a rate missing from the list still shows: 12345
      // appears as "12345 Hz".
      const std::u16string text = std::u16string(ToDecimal(o.sampleRate)) + u" Hz";
      PlatformSetDlgItemText(hwnd, kRawRateComboId, text.c_str());
    }
    // Stereo is the fallback: a stored count of 4, for example, shows as Stereo and becomes 2 when
    // OK is pressed.
    int32_t channelEntry = 2;
    if (o.matchSourceChannels) {
      channelEntry = 0;
    } else if (o.channels == 1) {
      channelEntry = 1;
    } else if (o.channels == 6) {
      channelEntry = 3;
    } else if (o.channels == 8) {
      channelEntry = 4;
    }
    PlatformSendDlgItemMessage(hwnd, kRawChannelsComboId, CB_SETCURSEL, static_cast<uint64_t>(channelEntry), 0);
    CenterOnParent(hwnd);
  }

  bool OnOK() override {
    // Edits go to a copy, so a refused sample rate leaves the caller's options as they were.
    LRawAudioOptions o = *options_;
    const int64_t codec = PlatformSendDlgItemMessage(hwnd, kRawFormatComboId, CB_GETCURSEL, 0, 0);
    // With no selection the message gives -1, which is stored as codec 0.
    o.codec = codec >= 0 && codec < kRawAudioCodecCount ? static_cast<int32_t>(codec) : 0;
    // The typed text is only ever read as a number: nothing of it reaches a
    // format string.
    char16_t typed[64] = {};
    PlatformGetDlgItemText(hwnd, kRawRateComboId, typed, 64);
    typed[63] = 0;
    if (std::u16string_view(typed) == kMatchSource) {
      o.matchSourceSampleRate = 1;
    } else {
      const int32_t rate = ParseTypedSampleRate(typed);
      // Empty text, text without leading digits and a typed 0 all mean Match Source. The previous
      // sampleRate value is kept beside the flag.
      if (rate == 0) {
        o.matchSourceSampleRate = 1;
      } else if (rate < kTypedRateMin || rate > kTypedRateMax) {
        // Negative numbers end up here as well, being below the minimum. Returning false keeps the
        // dialog open with the typed text in place.
        ShowBalloonTipOnItem(hwnd, &balloon_, kRawRateComboId, u"Please select a sample rate between 6000 and 196000.",
                             TTI_WARNING, nullptr);
        return false;
      } else {
        o.sampleRate = rate;
        o.matchSourceSampleRate = 0;
      }
    }
    const int64_t channels = PlatformSendDlgItemMessage(hwnd, kRawChannelsComboId, CB_GETCURSEL, 0, 0);
    o.matchSourceChannels = channels == 0 ? 1 : 0;
    // Positions 1, 3 and 4 give 1, 6 and 8 channels; anything else, including no selection, gives
    // 2. For Match Source the earlier count stays stored.
    if (channels != 0) o.channels = channels == 1 ? 1 : channels == 3 ? 6 : channels == 4 ? 8 : 2;
    *options_ = o;
    SaveRawAudioOptions(*options_, section_);
    return true;
  }

  void OnHelp() override { OpenProductKnowledgeBaseArticle(kHelpArticle); }

  void OnCommand(uint16_t id, uint32_t code) override {
    (void)code;
    if (id != kRawRestoreDefaultsId) return;
    // Changes the controls only; the options stay untouched until OK. The first entries stand for
    // Match Source in the rate and channel boxes, and the format is then set by section.
    SelectFirstComboEntries(this);
    PlatformSendDlgItemMessage(hwnd, kRawFormatComboId, CB_SETCURSEL, IsVox() ? 0 : 3, 0);
  }

 private:
  static std::u16string ToDecimal(int32_t value) {
    std::string narrow = std::to_string(value);
    // Copying char by char is enough, because a decimal number holds only ASCII digits and perhaps
    // a minus sign.
    return std::u16string(narrow.begin(), narrow.end());
  }

  LRawAudioOptions* options_;
  const char16_t* section_;
  LBalloonTip balloon_;
};

std::vector<uint8_t> CompileTemplate() {
  // With a width of 230 the labels get 216 * 3 / 10 = 64 units, so the fields start at 75 and are
  // 148 wide, ending 7 units from the right edge.
  constexpr int16_t kLabelWidth = static_cast<int16_t>((kWidth - 14) * 3 / 10);
  constexpr int16_t kFieldX = 7 + kLabelWidth + 4;
  constexpr int16_t kFieldWidth = kWidth - 7 - kFieldX;
  const LDialogTableItem items[] = {
      {kStaticClassName, 10000, u"Format:", kChild | SS_LEFT, 0, 7, 9, kLabelWidth, 8},
      {kComboBoxClassName, kRawFormatComboId, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, kFieldX, 7,
       kFieldWidth, 120},
      {kStaticClassName, 10002, u"Sample rate:", kChild | SS_LEFT, 0, 7, 27, kLabelWidth, 8},
      {kComboBoxClassName, kRawRateComboId, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, kFieldX, 25,
       kFieldWidth, 120},
      {kStaticClassName, 10004, u"Channels:", kChild | SS_LEFT, 0, 7, 45, kLabelWidth, 8},
      {kComboBoxClassName, kRawChannelsComboId, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, kFieldX, 43,
       kFieldWidth, 80},
      {kStaticClassName, 103, u"", kChild | SS_ETCHEDHORZ, 0, 7, 64, kWidth - 14, 1},
      {kButtonClassName, kRawRestoreDefaultsId, u"Restore Defaults", kChild | WS_TABSTOP, 0, 7, 74, 64, 14},
      {kButtonClassName, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kWidth - 165, 74, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, kWidth - 111, 74, 50, 14},
      {kButtonClassName, IDHELP, u"Help", kChild | WS_TABSTOP, 0, kWidth - 57, 74, 50, 14},
  };
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  table.cx = kWidth;
  table.cy = kHeight;
  table.caption = u"Raw Encoder Options";
  // The table borrows the local items array, so it has to be compiled before returning.
  table.items = items;
  table.itemCount = static_cast<int32_t>(std::size(items));
  return PlatformCompileDialogTable(table);
}

}  // namespace

bool ShowRawAudioOptionsDialog(LRawAudioOptions* options, const char16_t* section, PlatformWindow owner) {
  // The dialog reads both pointers without further checks, so a null one is refused here.
  if (!options || !section) return false;
  LRawOptionsDialog dialog(options, section);
  // Cleared so that the controls take the dark theme as the dialog starts.
  dialog.darkTheme = 0;
  const std::vector<uint8_t> bytes = CompileTemplate();
  return PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                        reinterpret_cast<int64_t>(&dialog)) == IDOK;
}

bool ShowRawAudioOptions(LRawAudioOptions* options, PlatformWindow owner) {
  return ShowRawAudioOptionsDialog(options, kRawAudioSection, owner);
}

bool ShowVoxAudioOptions(LRawAudioOptions* options, PlatformWindow owner) {
  return ShowRawAudioOptionsDialog(options, kVoxAudioSection, owner);
}

bool AskRawAudioOptions(LRawAudioOptions* options, const char16_t* section, void* parentWindow) {
  // The hook passes its window as a plain pointer, which is converted back to a window handle
  // here.
  return ShowRawAudioOptionsDialog(options, section, static_cast<PlatformWindow>(reinterpret_cast<uintptr_t>(parentWindow)));
}
