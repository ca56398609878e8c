/*
 * Holds the choices of the export format panel and turns them into one encoding settings record,
 * with no window code of its own. Init fills the lists from the export state, SelectPreset brings
 * in a preset, OnCommand handles each later choice, and ValidateAndCommit writes the result back
 * to the state. The lists and the settings are kept in step both ways: ApplyPreset sets the lists
 * from the settings, while ApplyFileFormat and ApplyResolutionAndFit read the lists into them.
 * Questions to the user go through optional callbacks, and a question without a callback counts as
 * cancelled.
 */
#include "exportui/FormatPanelModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/text/Strings.h"

#include "app/SplitTests.h"
#include "base/files/DataFolders.h"
#include "base/files/Paths.h"
#include "base/system/SettingsAccess.h"
#include "export/settings/BuiltInPresets.h"
#include "export/settings/DeviceTable.h"
#include "export/settings/PortablePresets.h"
#include "export/settings/SettingsExportConfig.h"
#include "export/settings/WindowsMediaRuntime.h"
#include "exportui/FormatTexts.h"
#include "exportui/PresetWaveFormat.h"
#include "exportui/SizeEstimate.h"
#include "project/ExportConfig.h"

namespace {

// The first three tags belong to the resolution list and the last two to the frame-rate list. The
// numbers overlap (1 is a remembered size in one and the content rate in the other), so a tag
// means something only together with its list.
constexpr int64_t kTagRemembered = 1;
constexpr int64_t kTagAutoSize = 2;
constexpr int64_t kTagForced169 = 3;
constexpr int64_t kTagContentRate = 1;
constexpr int64_t kTagCustomRate = 2;
constexpr int32_t kRealMediaMaxPixels = 3686400;

struct LDvFormat {
  int32_t width, height;
  const char* name;
  double rate;
};
// The row number becomes the tag of both the size entry and the rate entry, which is how OnCommand
// finds the rate that goes with a size and the other way round.
constexpr LDvFormat kDvFormats[] = {{720, 480, "NTSC - DV", 29.97}, {720, 576, "PAL - DV", 25.0}};

// Gives an empty string when the setting cannot be read. The last element is forced to zero so the
// text ends inside the buffer even if the read filled it.
std::u16string ReadText(const char16_t* section, const char16_t* name) {
  char16_t text[260] = {};
  if (!ReadSettingString(section, name, u"", text)) return {};
  text[259] = 0;
  return text;
}

// Halves go away from zero whatever the current rounding mode, so 719.5 becomes 720.
int32_t RoundHalfAway(double v) { return static_cast<int32_t>(std::lround(v)); }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// The types whose bitrates ApplyFileFormat takes from and puts into the shared video and audio
// records. AVI, Windows Media, MPEG and 3GP have fields of their own there, and a type in neither
// group carries no bitrate.
bool IsFfmpegBitrateType(LOutputType t) {
  return t == kOutputMp4 || t == kOutputMov || t == kOutputFlv || t == kOutputSwf || t == kOutputRealMedia ||
         t == kOutputMkv;
}

void DisplayOf(const std::u16string& key, std::u16string* out) {
  char16_t display[260] = {};
  PresetKeyToDisplay(key.c_str(), display);
  *out = display;
}

std::u16string KeyOf(const std::u16string& display) {
  char16_t key[260] = {};
  PresetDisplayToKey(display.c_str(), key);
  return key;
}

}  // namespace

// A position past the end appends. A selection at or after the new entry moves down by one so that
// it stays on the same entry: with entry 5 selected, inserting at 5 makes it 6. No selection (-1)
// stays -1.
void LPanelList::Insert(size_t at, std::u16string text, int64_t tag) {
  at = std::min(at, entries.size());
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), {std::move(text), tag});
  if (selected >= static_cast<int32_t>(at)) ++selected;
}

// Removing the selected entry leaves nothing selected, and removing an earlier one shifts the
// selection up: with 4 selected, removing 2 gives 3. Callers that remove a selected entry have to
// choose a new one themselves.
void LPanelList::Remove(size_t at) {
  if (at >= entries.size()) return;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
  if (selected == static_cast<int32_t>(at)) {
    selected = -1;
  } else if (selected > static_cast<int32_t>(at)) {
    --selected;
  }
}

// The text must match exactly, and the first of several equal entries wins.
int32_t LPanelList::Find(const std::u16string& text) const {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].text == text) return static_cast<int32_t>(i);
  return -1;
}

// A text that is not in the list leaves the selection as it was, so callers can test the result
// and choose their own fallback.
bool LPanelList::SelectText(const std::u16string& text) {
  const int32_t i = Find(text);
  if (i < 0) return false;
  selected = i;
  return true;
}

// The link shows a quality name when the active codec works by quality scale, and the title of the
// format otherwise. The starting value of -1 and any quality outside 0 to 4 lead to the title;
// quality 4 gives "High Quality / Larger Filesize".
std::u16string EncoderLinkText(const LExportSettings& s) {
  const char16_t* title = u"Video Output Options";
  int32_t quality = -1;
  switch (s.outputType) {
    case kOutputAvi:
      title = u"AVI Encoding Settings / Custom";
      if (s.aviType == 0 && s.aviFfmpegType == 0 && s.aviMpeg4.useQualityScale) quality = s.aviMpeg4.quality;
      if (s.aviType == 0 && s.aviFfmpegType == 2 && s.aviH264.useQualityScale) quality = s.aviH264.quality;
      break;
    case kOutputWindowsMedia: title = u"Windows Media Encoding Settings"; break;
    case kOutputMpeg: title = u"MPEG Encoding Settings"; break;
    case kOutput3gp:
      title = u"3GP Encoding Settings / Custom";
      if (s.gp3VideoCodec == kCodecMpeg4 && s.gp3Mpeg4.useQualityScale) quality = s.gp3Mpeg4.quality;
      break;
    case kOutputMp4: title = u"MP4 Encoding Settings / Custom"; break;
    case kOutputMov: title = u"MOV Encoding Settings / Custom"; break;
    case kOutputFlv: title = u"FLV Encoding Settings / Custom"; break;
    case kOutputSwf: title = u"SWF Encoding Settings / Custom"; break;
    case kOutputRealMedia: title = u"RM Encoding Settings / Custom"; break;
    case kOutputMkv: title = u"MKV Encoding Settings / Custom"; break;
    case kOutputOgg: title = u"OGG Encoding Settings / Custom"; break;
    case kOutputWebm: title = u"WEBM Encoding Settings / Custom"; break;
    case kOutputGif: title = u"GIF Encoding Settings"; break;
    default: break;
  }
  // Comes after the switch, so for the types it accepts the quality in the shared video record
  // overrides what the switch found.
  if (IsFfmpegCodecType(s.outputType) && s.outputType != kOutputM4v && s.video.useQualityScale) quality = s.video.quality;
  static const char16_t* const kQualityNames[] = {
      u"Very Low Quality / Smallest Filesize", u"Low Quality / Smaller Filesize", u"Medium Quality / Average Filesize",
      u"Default Quality / Filesize", u"High Quality / Larger Filesize"};
  if (quality >= 0 && quality <= 4) return kQualityNames[quality];
  return title;
}

// A null list name becomes an empty one. The preset folder stays empty when it cannot be found,
// and LoadPreset and StorePresetSettings then leave preset files alone.
LFormatPanelModel::LFormatPanelModel(LPanelVariant v, const char16_t* listName, LExportContentInfo* c, LExportConfig* s)
    : variant(v), presetListName(listName ? listName : u""), content(c), state(s), settings(kOutputNone, nullptr) {
  CopySettingsText(settings.sectionName, u"VideoOutput");
  char16_t folder[260] = {};
  if (GetPresetFolder(presetListName.c_str(), folder)) presetFolder = folder;
  // This variant works on its own copy of the remembered sizes, split in two, so the sizes set
  // aside never reach its resolution list but are kept for the destructor to put back.
  if (variant == LPanelVariant::k360) {
    const LSetAsideSizes split = SetAsideNonTwoToOne(ReadCustomSizes());
    shownSizes_ = split.shown;
    asideSizes_ = split.aside;
  }
}

// Joins the shown sizes and the ones set aside again. Until this runs, sizes added on a 360 panel
// exist in memory alone; the store is written just when the joined list differs from it.
LFormatPanelModel::~LFormatPanelModel() {
  if (variant != LPanelVariant::k360) return;
  const LCustomSizes restored = RestoreSetAside(shownSizes_, asideSizes_);
  if (!(restored == ReadCustomSizes())) WriteCustomSizes(restored);
}

LCustomSizes LFormatPanelModel::RememberedSizes() const {
  return variant == LPanelVariant::k360 ? shownSizes_ : ReadCustomSizes();
}

// The counterpart of RememberedSizes: both must pick the same place for a variant, or a size added
// here would be missing when the list is next filled.
void LFormatPanelModel::StoreRemembered(const LCustomSizes& sizes) {
  if (variant == LPanelVariant::k360) {
    shownSizes_ = sizes;
  } else {
    WriteCustomSizes(sizes);
  }
}

// Called after a change made by hand, because the settings then no longer match the named preset.
// The entry is added when the preset list came without one.
void LFormatPanelModel::ShowCustomPreset() {
  if (!presets.SelectText(u"Custom")) {
    presets.Add(u"Custom");
    presets.selected = presets.Count() - 1;
  }
}

void LFormatPanelModel::Init() {
  // Types other than these four cannot keep the mode they came with; they get 2, the same value
  // CheckLossless sets when lossless export is refused.
  if (state->Type != 2 && state->Type != 12 && state->Type != 13 && state->Type != 16) state->LosslessMode = 2;
  FillAllLists();
  FillFitList();
  const LExportSettings* stateSettings = ExportConfigSettings(state);
  // A missing settings record and a negative output type both mean that no format was chosen yet,
  // so defaults are used in place of a copy.
  if (!stateSettings || stateSettings->outputType < 0) {
    ApplyNoFormat();
  } else {
    CopyVideoOutputSettings(&settings, *stateSettings);
    if (const char16_t* extension = settings.GetExtension()) formats.SelectText(extension);
  }
  // Takes size and rate from the settings, since the lists may have no selection until
  // SelectPreset has run.
  UpdateSizeEstimate(false);
}

// A row with neither a display name nor a key ends the table, and a null table adds nothing.
void LFormatPanelModel::AddPresetTable(const LExportPresetName* table) {
  // A group boundary (no display name, an empty key) separates groups; the
  // drop-down lists show no separator entries.
  for (const LExportPresetName* p = table; p && (p->display || p->key); ++p)
    if (p->display) presets.Add(p->display);
}

// The position in this list is the value stored as resizeType and fitMode, so the order must not
// change. Mode 3 has an entry just when the split test is on, which is why ApplyPreset checks the
// count before selecting.
void LFormatPanelModel::FillFitList() {
  fits.Clear();
  fits.Add(u"Letterbox");
  fits.Add(u"Crop and Zoom");
  fits.Add(u"Stretch");
  if (IsSplitTestOn(u"Q0rc")) fits.Add(u"Blur Padding");
  fits.selected = 0;
}

// The one place that clears the preset list. RefillListsExceptPresets exists apart from it so that
// applying a preset can rebuild the other lists without losing the preset entries.
void LFormatPanelModel::FillAllLists() {
  presets.Clear();
  if (variant == LPanelVariant::k360) {
    formats.Clear();
    resolutions.Clear();
    frameRates.Clear();
    subtitles.Clear();
    formats.Add(u".mp4");
    formats.selected = 0;
    FillResolutionAndRateLists();
    AddPresetTable(Presets360Table());
    presets.Add(u"Default");
    presets.Add(u"Custom");
    return;
  }
  RefillListsExceptPresets();
  if (variant == LPanelVariant::kPortable) {
    for (int i = 0; i < kDeviceRowCount; ++i) presets.Add(DeviceRows()[i].displayName);
    presets.Add(u"Default");
    presets.Add(u"Custom");
  } else {
    // The tables are numbered from 0 and the first null one ends the loop, so a gap in the
    // numbering would hide the tables after it.
    for (int t = 0;; ++t) {
      const LExportPresetName* table = GeneralPresetTable(t);
      if (!table) break;
      AddPresetTable(table);
    }
  }
}

void LFormatPanelModel::RefillListsExceptPresets() {
  formats.Clear();
  resolutions.Clear();
  frameRates.Clear();
  subtitles.Clear();
  if (variant == LPanelVariant::k360) {
    formats.Add(u".mp4");
    formats.selected = 0;
  } else {
    FillFormatList();
  }
  FillResolutionAndRateLists();
  // Filled a single time, because this method runs again with each applied preset and a refill
  // would throw away the stereo layout the user has picked.
  if (variant == LPanelVariant::kStereoscopic && stereo.Count() == 0) {
    const struct {
      const char16_t* text;
      int64_t tag;
    } kStereo[] = {{u"Side by Side, Left Image First", 3}, {u"Side by Side, Right Image First", 2},
                   {u"Over/Under, Left Image Top", 5},     {u"Over/Under, Right Image Top", 4},
                   {u"Anaglyph Image, Red-Cyan", 7},       {u"Anaglyph Image, Cyan-Red", 6}};
    for (const auto& e : kStereo) stereo.Add(e.text, e.tag);
    // The tag, not the position, is the value kept in the state: a stored 5 selects the third
    // entry, "Over/Under, Left Image Top". A value that matches no tag leaves the first entry
    // selected.
    stereo.selected = 0;
    for (int32_t i = 0; i < stereo.Count(); ++i)
      if (stereo.entries[i].tag == state->Stereoscopic_StereoFormat) stereo.selected = i;
    convertTo3D = state->Stereoscopic_ConvertTo3D;
  }
}

void LFormatPanelModel::FillResolutionAndRateLists() {
  // DV has two fixed sizes, each with its own rate, so none of the usual, content or remembered
  // entries apply.
  if (variant != LPanelVariant::k360 && Is(kOutputDv)) {
    FillDvLists();
    return;
  }
  std::vector<std::u16string> sizes, rates;
  switch (variant) {
    case LPanelVariant::kPortable:
      sizes = ResolutionEntries(LResolutionList::kPortable);
      rates = FrameRateEntries(LFrameRateList::kPortable);
      FillSizeAndRateLists(&sizes, &rates);
      frameRates.selected = 0;
      return;
    case LPanelVariant::k360: {
      sizes = ResolutionEntries(LResolutionList::k360);
      rates = FrameRateEntries(LFrameRateList::kDefault);
      // While the pointer is null the automatic frame-rate entry is built from 30 as well. It must
      // be put back before the size entry below is made and for the calls that follow.
      LExportContentInfo* shown = content;
      content = nullptr;  // no content or 16:9 entries on this page
      FillSizeAndRateLists(&sizes, &rates);
      content = shown;
      // The entry is twice as wide as high, based on the content's height: content of 1920 x 1080
      // gives 2160 x 1080. Position 5 places it among the fixed sizes, and a shorter list gets it
      // at the end.
      if (content && content->HasSize())
        resolutions.Insert(5, SizeEntry("Auto Match Content (%d x %d)", 2 * content->height, content->height),
                           kTagAutoSize);
      return;
    }
    case LPanelVariant::kStereoscopic:
      sizes = ResolutionEntries(LResolutionList::kDefault);
      rates = FrameRateEntries(LFrameRateList::kDefault);
      break;
    case LPanelVariant::kComputer:
      // Both lists depend on the current output type, so the settings must already hold the new
      // type when this runs, as they do in OnFormatChanged and ApplyPreset.
      sizes = ResolutionEntries(Is(kOutputRealMedia) ? LResolutionList::kRealMedia : LResolutionList::kDefault);
      rates = FrameRateEntries(settings.RequiresConstantFrameRate() ? LFrameRateList::kConstantOnly
                                                                    : LFrameRateList::kDefault);
      break;
  }
  FillSizeAndRateLists(&sizes, &rates);
}

void LFormatPanelModel::FillFormatList() {
  formats.Clear();
  // In lossless export the choice follows the input file's format, read from the settings store.
  // An input that is not on the lossless list leaves the format list empty and without a new
  // selection.
  if (state->LosslessExport) {
    const std::u16string input = ReadText(u"ExportDialog", u"InputFile_Format");
    if (IsLosslessExtension(input)) {
      // Setting bit 32 turns an ASCII capital into its small letter, so ".AVI" matches too. An AVI
      // input is offered ".avi" first; other lossless inputs start at ".mkv".
      const bool avi = IsLosslessExtension(input) && (input.size() == 4 && (input[1] | 32) == u'a' &&
                                                      (input[2] | 32) == u'v' && (input[3] | 32) == u'i');
      for (const char16_t* e : {u".avi", u".mkv", u".mov", u".mp4"})
        if (avi || std::u16string_view(e) != u".avi") formats.Add(e);
      formats.selected = 0;
    }
    return;
  }
  // The flag tells whether a Windows Media runtime was found, so the list of formats can differ
  // between machines.
  for (const std::u16string& e : FileFormatEntries(GetWindowsMediaVersion() != 0)) formats.Add(e);
  formats.selected = 0;
}

// The tag is the value kept in SubtitlesExport. If the stored value has no entry here, the first
// one is selected, and ValidateAndCommit will then write that entry's tag to the state.
void LFormatPanelModel::FillSubtitleList() {
  subtitles.Clear();
  if (Is(kOutputMkv) && settings.videoCodec == kCodecVp8) subtitles.Add(u"Embed", 0);
  subtitles.Add(u"Overlay", 1);
  subtitles.Add(u"Hide subtitles", 2);
  subtitles.selected = 0;
  for (int32_t i = 0; i < subtitles.Count(); ++i)
    if (subtitles.entries[i].tag == state->SubtitlesExport) subtitles.selected = i;
}

// Expects the new format to be selected in the list already while the settings still hold the old
// type. OnCommand saves the resolution and rate texts before calling, so that they can be selected
// again after a refill.
void LFormatPanelModel::OnFormatChanged() {
  const LOutputType old = settings.outputType;
  const LOutputType now = OutputTypeOfExtension(formats.Text());
  // Must be read before ShowCustomPreset, which changes the preset text.
  const bool wasCustom = presets.Text() == u"Custom";
  ShowCustomPreset();
  if (now == kOutputDv) {
    SwitchStoredType(kOutputDv);
  } else {
    // Leaving a named preset carries its bitrates to the new format. From "Custom" nothing is
    // carried, and the values last stored for the new format stand.
    ApplyFileFormat(!wasCustom);
  }
  if (wasCustom) settings.mp4PspMuxer = false;
  changed = true;
  if (formatChanged) formatChanged(formats.Text());
  auto refills = [](LOutputType t) { return t == kOutputDv || t == kOutputMpeg || t == kOutputAvi || t == kOutputRealMedia; };
  // These types have size or rate lists that differ from the usual ones, so entering or leaving
  // them needs a refill. 3GP matters on leaving, because H.263 may have replaced the size list.
  if (refills(old) || refills(now) || old == kOutput3gp) {
    resolutions.Clear();
    frameRates.Clear();
    FillResolutionAndRateLists();
    if (now != kOutputDv) {
      // A text the new list does not have, or none saved, falls back to the first entry. DV is
      // left out because FillDvLists has already made its selection.
      if (savedResolutionText.empty() || !resolutions.SelectText(savedResolutionText)) resolutions.selected = 0;
      if (savedFrameRateText.empty() || !frameRates.SelectText(savedFrameRateText)) frameRates.selected = 0;
    }
    encoderLinkShown = now != kOutputDv;
    ShowCustomPreset();
  }
  // Mode 1 cannot stay when the new file format is not a lossless one; an export that is lossless
  // throughout keeps its mode.
  if (!state->LosslessExport && state->LosslessMode == 1 && !IsLosslessExtension(formats.Text())) state->LosslessMode = 0;
  UpdateEncoderLink();
  // Last, because for H.263 it replaces the resolution list that was filled above.
  Fill3gpSizes();
}

// Saves the settings under the old type and loads those stored for the new one. The save has to
// come before the type changes, and values to be kept across the switch must be copied out first,
// as ApplyFileFormat does with the bitrates.
void LFormatPanelModel::SwitchStoredType(LOutputType type) {
  // The settings store keeps a file per value: the old type's values are
  // written only when they differ from what was last read or written.
  LStringA line;
  settings.ToParamString(&line);
  if (storedLine_.empty() || storedLine_ != line.c_str()) settings.SaveToRegistry(settings.outputType);
  settings.outputType = type;
  CopySettingsText(settings.sectionName, u"VideoOutput");
  settings.LoadFromRegistry();
  // Taken after the load, so what the load itself filled in does not count as a change at the next
  // switch.
  LStringA loaded;
  settings.ToParamString(&loaded);
  storedLine_ = loaded.c_str();
}

// Switches to the format selected in the list and then writes the list choices back over what was
// loaded. With carryBitrates, the video, maximum and audio rates move along in thousands of bits
// per second, where 0 means there is nothing to carry.
void LFormatPanelModel::ApplyFileFormat(bool carryBitrates) {
  int32_t v = 0, m = 0, a = 0;
  // A reference to the live settings, not a copy: everything wanted from the old type has to be
  // read before SwitchStoredType below replaces it.
  const LExportSettings& s = settings;
  if (carryBitrates) {
    switch (s.outputType) {
      case kOutputAvi:
        if (s.aviType == 0) {
          v = s.aviMpeg4.bitrate;
          // Without the quality scale the maximum follows the plain bitrate.
          m = s.aviMpeg4.useQualityScale ? s.aviMpeg4.maxBitrate : v;
          a = s.aviAudioBitrate;
        }
        break;
      // Windows Media rates are held in bits per second, so 4000000 is carried as 4000. The audio
      // rate stays 0 and the new format keeps its own.
      case kOutputWindowsMedia: v = m = s.wmVideoBitrate / 1000; break;
      case kOutputMpeg:
        v = s.mpgAverageBitrate;
        m = s.mpgMaximumBitrate;
        a = s.mpgAudioBitrate;
        break;
      case kOutput3gp:
        v = s.gp3AverageBitrate;
        m = s.gp3MaximumBitrate;
        // The rate of an AMR-NB track is not carried, so the next format keeps its stored audio
        // rate.
        a = s.gp3SoundCodec == kCodecAmrNb ? 0 : s.gp3AudioBitrate;
        break;
      default:
        if (IsFfmpegBitrateType(s.outputType)) {
          v = s.video.bitrate;
          m = s.video.maxBitrate;
          a = s.audio.bitrate;
        }
        break;
    }
  }
  const std::u16string extension = formats.Text();
  SwitchStoredType(OutputTypeOfExtension(extension));
  if (carryBitrates) {
    LExportSettings& t = settings;
    // Zero marks a rate the old format did not supply; the value just loaded for the new format
    // then stays.
    auto keep = [](int32_t* field, int32_t value) {
      if (value != 0) *field = value;
    };
    switch (t.outputType) {
      case kOutputAvi:
        if (t.aviType == 0) {
          keep(&t.aviMpeg4.bitrate, v);
          keep(&t.aviMpeg4.maxBitrate, m);
          // The order matters: the bitrate is raised to its minimum, the maximum is brought into
          // range, and then the bitrate is cut to that maximum, so it never ends above it.
          t.aviMpeg4.bitrate = std::max(t.aviMpeg4.bitrate, 24);
          t.aviMpeg4.maxBitrate = Clamp(t.aviMpeg4.maxBitrate, 24, 80000);
          t.aviMpeg4.bitrate = std::min(t.aviMpeg4.bitrate, t.aviMpeg4.maxBitrate);
        }
        break;
      case kOutputWindowsMedia:
        t.wmFormat = extension == u".asf" ? 1 : 0;
        // Multiplied in 64 bits because large rates would overflow 32. A carried 80000 becomes
        // 80000000 and is cut to 50000000; a carried 300 becomes 300000 and is raised to 512000 on
        // the next line.
        if (v != 0) t.wmVideoBitrate = static_cast<int32_t>(std::min<int64_t>(int64_t{v} * 1000, 50000000));
        t.wmVideoBitrate = Clamp(t.wmVideoBitrate, 512000, 50000000);
        break;
      case kOutputMpeg:
        keep(&t.mpgAverageBitrate, v);
        keep(&t.mpgMaximumBitrate, m);
        // Same order of limits with a maximum of 9000: carrying 20000 with a maximum of 40000
        // leaves both at 9000.
        t.mpgAverageBitrate = std::max(t.mpgAverageBitrate, 24);
        t.mpgMaximumBitrate = Clamp(t.mpgMaximumBitrate, 24, 9000);
        t.mpgAverageBitrate = std::min(t.mpgAverageBitrate, t.mpgMaximumBitrate);
        keep(&t.mpgAudioBitrate, a);
        break;
      case kOutput3gp:
        keep(&t.gp3AverageBitrate, v);
        keep(&t.gp3MaximumBitrate, m);
        t.gp3AverageBitrate = std::max(t.gp3AverageBitrate, 24);
        t.gp3MaximumBitrate = Clamp(t.gp3MaximumBitrate, 24, 2500);
        t.gp3AverageBitrate = std::min(t.gp3AverageBitrate, t.gp3MaximumBitrate);
        // This is the codec loaded for the new type, not the one in use before the switch.
        if (t.gp3SoundCodec != kCodecAmrNb) keep(&t.gp3AudioBitrate, a);
        break;
      default:
        if (IsFfmpegBitrateType(t.outputType)) {
          // These three formats are limited to 9000, the other types of the group to 80000.
          const bool low = t.outputType == kOutputFlv || t.outputType == kOutputSwf || t.outputType == kOutputRealMedia;
          keep(&t.video.bitrate, v);
          keep(&t.video.maxBitrate, m);
          t.video.bitrate = std::max(t.video.bitrate, 24);
          t.video.maxBitrate = Clamp(t.video.maxBitrate, 24, low ? 9000 : 80000);
          t.video.bitrate = std::min(t.video.bitrate, t.video.maxBitrate);
          keep(&t.audio.bitrate, a);
        }
        break;
    }
  }
  // Needed with or without carried bitrates, since the load has replaced the size, fit and rate
  // with stored ones and the lists hold what the user sees.
  ApplyResolutionAndFit();
}

// A resolution text without a size in it leaves the width and height as they are, so the settings
// can keep an earlier size.
void LFormatPanelModel::ApplyResolutionAndFit() {
  int32_t w = 0, h = 0;
  if (ReadResolutionText(resolutions.Text(), &w, &h)) {
    settings.width = w;
    settings.height = h;
  }
  settings.resize = true;
  // No selection (-1) counts as the first entry, Letterbox.
  settings.resizeType = std::max(fits.selected, 0);
  // The blur padding strength stays with the export state, where the
  // writer reads it; the settings record has no field of its own for it.
  ApplyFrameRateText();
  // The height tells the two DV formats apart: 576 is PAL and 480 is NTSC.
  if (Is(kOutputDv)) settings.dvPal = settings.height == 576;
  Fill3gpSizes();
}

// A plain rate leaves forceFixedFrameRate as it was, a constant one sets it and a variable one
// clears it. A text that holds no rate changes nothing.
void LFormatPanelModel::ApplyFrameRateText() {
  double rate = 0;
  switch (ReadFrameRateText(frameRates.Text(), &rate)) {
    case LRateKind::kPlain:
      settings.frameRate = rate;
      settings.changeFrameRate = true;
      break;
    case LRateKind::kConstant:
      settings.frameRate = rate;
      settings.changeFrameRate = settings.forceFixedFrameRate = true;
      break;
    case LRateKind::kVariable:
      settings.frameRate = rate;
      settings.changeFrameRate = true;
      settings.forceFixedFrameRate = false;
      break;
    case LRateKind::kNone:
      break;
  }
}

// The defaults are set first, so that the size, fit and rate from the lists are written over them
// and not the reverse.
void LFormatPanelModel::ApplyNoFormat() {
  settings.outputType = kOutputNone;
  CopySettingsText(settings.sectionName, u"VideoOutput");
  settings.SetDefaults();
  ApplyResolutionAndFit();
}

// Builds the lists in a fixed order: the given sizes, the content entries, the remembered sizes
// and a closing "Custom". AddCustomResolution depends on the remembered sizes standing directly
// before that last entry.
void LFormatPanelModel::FillSizeAndRateLists(const std::vector<std::u16string>* sizes,
                                             const std::vector<std::u16string>* rates) {
  if (sizes) {
    // The last given size entry is left out because the list gets its closing "Custom" further
    // down. Written as i + 1, the test also holds for an empty vector, where size() - 1 would wrap
    // round.
    for (size_t i = 0; i + 1 < sizes->size(); ++i) resolutions.Add((*sizes)[i]);
  }
  if (rates) {
    for (const std::u16string& r : *rates) frameRates.Add(r);
    // Replaces the last rate entry with the automatic one followed by "Custom", so it has to run
    // after all given rates are in.
    RefreshAutoFrameRate(false);
  }
  const bool rm = Is(kOutputRealMedia);
  if (content && content->HasSize()) {
    const int32_t w = content->width, h = content->height;
    // The product is taken in 64 bits. For RealMedia, content of 3840 x 2160 has 8294400 pixels,
    // which is over the limit, so it gets no matching entry.
    if (!rm || int64_t{w} * h <= kRealMediaMaxPixels) {
      if (IsSplitTestOn(u"KQHc")) {
        // The scale comes from the height, with a higher limit for upright content, and is never
        // above 1, so small content is not enlarged. 1920 x 1080 gives 1280 x 720, and 1080 x 1920
        // gives 720 x 1280.
        const double sd = std::min(1.0, (w < h ? 1280.0 : 720.0) / h);
        const double hd = std::min(1.0, (w < h ? 1920.0 : 1080.0) / h);
        resolutions.Add(SizeEntry("Auto Match Content - Max SD (%d x %d)", RoundHalfAway(w * sd), RoundHalfAway(h * sd)),
                        kTagAutoSize);
        resolutions.Add(SizeEntry("Auto Match Content - Max HD (%d x %d)", RoundHalfAway(w * hd), RoundHalfAway(h * hd)));
        resolutions.Add(SizeEntry("Auto Match Content - Max 4K (%d x %d)", w, h));
      } else {
        resolutions.Add(SizeEntry("Auto Match Content (%d x %d)", w, h), kTagAutoSize);
      }
    }
    // Landscape or square content keeps its width: 1920 x 800 gives (17280 + 8) / 16 = 1080 lines.
    // Upright content keeps its height and is widened: 1080 x 1920 gives (307200 + 45) / 90 =
    // 3413, so 3413 x 1920. The added half of the divisor rounds to the nearest whole number.
    const int64_t fw = w < h ? (int64_t{h} * 160 + 45) / 90 : w;
    const int64_t fh = w < h ? h : (int64_t{w} * 9 + 8) / 16;
    if (!(rm && fw * fh > kRealMediaMaxPixels))
      resolutions.Add(SizeEntry("Auto Match Content But Force 16:9 (%d x %d)", static_cast<int32_t>(fw),
                                static_cast<int32_t>(fh)),
                      kTagForced169);
  }
  const LCustomSizes remembered = RememberedSizes();
  for (int32_t i = 0; i < CustomSizeCount(remembered); ++i) {
    // A size over the RealMedia limit is left out of this list but stays remembered, and shows
    // again with other formats.
    if (rm && int64_t{remembered[i].width} * remembered[i].height > kRealMediaMaxPixels) continue;
    resolutions.Add(SizeEntry("%d x %d", remembered[i].width, remembered[i].height), kTagRemembered);
  }
  resolutions.Add(u"Custom");
}

void LFormatPanelModel::FillDvLists() {
  resolutions.Clear();
  frameRates.Clear();
  for (int64_t i = 0; i < 2; ++i) {
    const LDvFormat& f = kDvFormats[i];
    // The standard's name is part of the text, and StorePresetSettings later looks for "PAL" in
    // it.
    resolutions.Add(SizeEntry("%d x %d ", f.width, f.height) + Widen(f.name), i);
    frameRates.Add(RateEntry("%2.2f ", f.rate) + Widen(f.name), i);
  }
  resolutions.selected = frameRates.selected = 0;
}

// H.263 replaces the whole resolution list with its own sizes and keeps the choice in the 3GP
// fields, where a zero becomes 704 x 576. Leaving H.263 does not bring the old list back here;
// OnFormatChanged refills it.
void LFormatPanelModel::Fill3gpSizes() {
  const bool h263 = Is(kOutput3gp) && settings.gp3VideoCodec == kCodecH263;
  if (h263) {
    resolutions.Clear();
    for (const std::u16string& e : ResolutionEntries(LResolutionList::kH263)) resolutions.Add(e);
    if (settings.gp3Width == 0) settings.gp3Width = 704;
    if (settings.gp3Height == 0) settings.gp3Height = 576;
    if (!resolutions.SelectText(SizeEntry("%d x %d", settings.gp3Width, settings.gp3Height))) resolutions.selected = 0;
  }
  // In mode 1 the enabled state is left to OnUpdateControls.
  if (state->LosslessMode != 1) resolutions.enabled = !h263;
}

// Looks for the size in three steps: a fixed or remembered entry, then the content entry, then a
// new custom one. The last step changes the remembered sizes, so selecting an unknown size has an
// effect beyond this list.
void LFormatPanelModel::SelectResolution(int32_t width, int32_t height) {
  for (int32_t i = 0; i < resolutions.Count(); ++i) {
    const std::u16string& text = resolutions.entries[i].text;
    if (text == u"Custom" || text.find(u"Auto Match Content") != std::u16string::npos) continue;
    double n[2];
    if (ScanEntryText(text, u"%d x %d", n, 2) == 2 && n[0] == width && n[1] == height) {
      resolutions.selected = lastResolutionIndex = i;
      return;
    }
  }
  if (!SelectAutoResolution(width, height)) AddCustomResolution(width, height);
}

bool LFormatPanelModel::SelectAutoResolution(int32_t width, int32_t height) {
  // Matches the whole text, so the wording here must stay the same as where FillSizeAndRateLists
  // and FillResolutionAndRateLists build the entry.
  const int32_t i = resolutions.Find(SizeEntry("Auto Match Content (%d x %d)", width, height));
  if (i < 0) return false;
  resolutions.selected = lastResolutionIndex = i;
  return true;
}

void LFormatPanelModel::AddCustomResolution(int32_t width, int32_t height) {
  const LCustomSizes sizes = RememberedSizes();
  const int32_t count = CustomSizeCount(sizes);
  for (int32_t i = 0; i < count; ++i) {
    if (sizes[i].width != width || sizes[i].height != height) continue;
    // Already remembered: its entry (tag 1, before the closing "Custom") is
    // selected and nothing is rewritten.
    const std::u16string text = SizeEntry("%d x %d", width, height);
    for (int32_t j = 0; j < resolutions.Count(); ++j) {
      if (resolutions.entries[j].tag == kTagRemembered && resolutions.entries[j].text == text) {
        resolutions.selected = lastResolutionIndex = j;
        break;
      }
    }
    return;
  }
  // "Custom" has to go first: the loop below starts at the end and stops at the first entry
  // without the remembered tag, so with "Custom" still there it would remove nothing.
  const int32_t custom = resolutions.Find(u"Custom");
  if (custom >= 0) resolutions.Remove(static_cast<size_t>(custom));
  for (int32_t i = resolutions.Count() - 1; i >= 0 && resolutions.entries[i].tag == kTagRemembered; --i)
    resolutions.Remove(static_cast<size_t>(i));
  const LCustomSizes pushed = PushCustomSize(sizes, {width, height});
  StoreRemembered(pushed);
  // The remembered entries are rebuilt from the new list, and its first one becomes the selection.
  for (int32_t i = 0; i < CustomSizeCount(pushed); ++i) {
    resolutions.Add(SizeEntry("%d x %d", pushed[i].width, pushed[i].height), kTagRemembered);
    if (i == 0) resolutions.selected = lastResolutionIndex = resolutions.Count() - 1;
  }
  resolutions.Add(u"Custom");
}

// An entry fits when it is a plain rate or of the wanted kind, constant or variable, and its
// number is within 0.01. So 23.976 finds an entry of 23.98, while 29.97 and 30 stay apart.
void LFormatPanelModel::SelectFrameRate(double rate, bool constant) {
  for (int32_t i = 0; i < frameRates.Count(); ++i) {
    const std::u16string& text = frameRates.entries[i].text;
    if (text == u"Custom") continue;
    double n = 0;
    const bool reads = ScanEntryText(text, u"%lf", &n, 1) == 1 ||
                       (constant ? ScanEntryText(text, u"Constant %lf", &n, 1) == 1
                                 : ScanEntryText(text, u"Variable Frame Rate (Max %lffps)", &n, 1) == 1);
    if (reads && std::fabs(NumberFromFirstDigit(text) - rate) <= 0.01) {
      frameRates.selected = lastFrameRateIndex = i;
      return;
    }
  }
  if (!SelectAutoFrameRate(rate, false)) AddCustomFrameRate(rate);
}

// Tries the variable entry first and then the exact one, since the output type decides which of
// them the list holds. smartFirst passes the rate through SmartMaxFrameRate, as
// RefreshAutoFrameRate does when it builds the entry.
bool LFormatPanelModel::SelectAutoFrameRate(double rate, bool smartFirst) {
  int32_t i = frameRates.Find(RateEntry("Variable (Smart Max %.0ffps)", smartFirst ? SmartMaxFrameRate(rate) : rate));
  if (i < 0) i = frameRates.Find(RateEntry("Auto Match Content (%.3ffps)", rate));
  if (i < 0) return false;
  frameRates.selected = i;
  return true;
}

// Keeps at most one custom rate in the list, just before "Custom". The caller must set
// forceFixedFrameRate beforehand, because it decides whether the entry reads as constant or
// variable.
void LFormatPanelModel::AddCustomFrameRate(double rate) {
  const int32_t custom = frameRates.Find(u"Custom");
  if (custom >= 0) frameRates.Remove(static_cast<size_t>(custom));
  for (int32_t i = frameRates.Count() - 1; i >= 0; --i)
    if (frameRates.entries[i].tag == kTagCustomRate) frameRates.Remove(static_cast<size_t>(i));
  frameRates.Add(RateEntry(settings.forceFixedFrameRate ? "Constant %.3ffps" : "Variable Frame Rate (Max %.3ffps)", rate),
                 kTagCustomRate);
  frameRates.selected = lastFrameRateIndex = frameRates.Count() - 1;
  frameRates.Add(u"Custom");
}

void LFormatPanelModel::RefreshAutoFrameRate(bool replace) {
  if (Is(kOutputDv)) return;
  // Without content, or with a content rate of 0, the entry is built from 30.
  const double rate = content && content->frameRate > 0 ? content->frameRate : 30.0;
  const std::u16string entry = Is(kOutputAvi) || Is(kOutputMpeg)
                                   ? RateEntry("Auto Match Content (%.3ffps)", rate)
                                   : RateEntry("Variable (Smart Max %.0ffps)", SmartMaxFrameRate(rate));
  // Removes the last entry by position without looking at it, which relies on each filled rate
  // list ending in "Custom". It is added again at the end, so the automatic entry stands right
  // before it.
  if (frameRates.Count() > 0) frameRates.Remove(static_cast<size_t>(frameRates.Count() - 1));
  bool select = false;
  if (replace) {
    for (int32_t i = frameRates.Count() - 1; i >= 0; --i) {
      if (frameRates.entries[i].tag != kTagContentRate) continue;
      // Has to be checked before the removal, which clears the selection of a removed entry.
      select = select || frameRates.selected == i;
      frameRates.Remove(static_cast<size_t>(i));
    }
    // Covers the case where "Custom" was selected and has just been removed, or nothing was
    // selected: the automatic entry takes over.
    select = select || frameRates.selected < 0;
  }
  frameRates.Add(entry, kTagContentRate);
  if (select) frameRates.selected = frameRates.Count() - 1;
  frameRates.Add(u"Custom");
}

void LFormatPanelModel::UpdateEncoderLink() { encoderLink = EncoderLinkText(settings); }

// With fromControls the size and rate come from the lists, otherwise from the settings. If a list
// text cannot be read, the previous estimate and its text stay.
void LFormatPanelModel::UpdateSizeEstimate(bool fromControls) {
  exportedDurationMs = ReadSettingInt(u"ExportDialog", u"ExportedVideoDuration", 0);
  int32_t w = settings.width, h = settings.height;
  double rate = settings.frameRate;
  if (fromControls) {
    if (!ReadResolutionText(resolutions.Text(), &w, &h)) return;
    if (ReadFrameRateText(frameRates.Text(), &rate) == LRateKind::kNone) return;
  }
  estimateMB = EstimateExportSizeMB(settings, w, h, rate, exportedDurationMs);
  estimateText = SizeEstimateText(estimateMB);
}

void LFormatPanelModel::SetFreeSpace(const std::u16string& drive, uint32_t freeMB) {
  freeSpaceMB = freeMB;
  freeSpaceDrive = FreeSpaceDrive(drive);
  freeSpaceText = FreeSpaceText(freeMB, freeSpaceDrive);
}

// Compares the last estimate with the last reported free space, so both should be up to date
// before the call. With enough room nothing is asked; if space looks short, the user has to agree.
bool LFormatPanelModel::ConfirmDiskSpace() {
  if (!DiskSpaceLooksShort(freeSpaceMB, estimateMB)) return true;
  return askLowDiskSpace && askLowDiskSpace(freeSpaceDrive);
}

// In lossless export the picture is passed on as it is, so preset, size and rate cannot be chosen.
// H.263 locks the resolution list as well, the same rule as in Fill3gpSizes.
void LFormatPanelModel::OnUpdateControls() {
  const uint8_t losslessOnly = state->LosslessExport ? 1 : 0;
  settings.video.flag = settings.aviH264.flag = settings.aviMpeg4.flag = losslessOnly;
  presets.enabled = frameRates.enabled = !losslessOnly;
  resolutions.enabled = !losslessOnly && !(Is(kOutput3gp) && settings.gp3VideoCodec == kCodecH263);
}

void LFormatPanelModel::OnCommand(int32_t id) {
  switch (id) {
    case kPanelEncoderLink:
    case kPanelEncoderButton: {
      // Remembered before the dialog runs, because it edits the settings in place and the old
      // codec and mode are compared afterwards.
      const int32_t codec3gp = settings.gp3VideoCodec;
      int32_t mode = state->LosslessMode;
      const int32_t before = mode;
      if (!runEncoderDialog || !runEncoderDialog(&settings, &mode)) return;
      state->LosslessMode = mode;
      ShowCustomPreset();
      changed = true;
      if (mode != before) CheckLossless();
      UpdateEncoderLink();
      UpdateSizeEstimate(true);
      FillSubtitleList();
      Fill3gpSizes();
      // A changed 3GP codec can need another size list, so the format is handled as if it had just
      // been chosen. The dialog's edits survive the reload because SwitchStoredType saves them
      // before it loads.
      if (Is(kOutput3gp) && settings.gp3VideoCodec != codec3gp) OnCommand(kPanelFormatChosen);
      return;
    }
    case kPanelPresetChosen: {
      const std::u16string text = presets.Text();
      // Edits made by hand are saved as "Custom" before the chosen preset overwrites the settings,
      // so the user can return to them by picking "Custom" again.
      if (text != u"Custom" && changed) {
        StorePresetSettings(u"Custom");
        changed = false;
      }
      LoadPreset(KeyOf(text));
      return;
    }
    case kPanelFormatChosen:
      // Saved for OnFormatChanged to restore. DV entries exist in no other format, and 3GP may be
      // showing its H.263 sizes, so neither replaces the saved resolution.
      if (!Is(kOutputDv)) {
        if (!Is(kOutput3gp)) savedResolutionText = resolutions.Text();
        savedFrameRateText = frameRates.Text();
      }
      OnFormatChanged();
      // The automatic entry is worded and calculated differently for AVI and MPEG than for other
      // types, so it is rebuilt once the new type is in the settings.
      RefreshAutoFrameRate(true);
      UpdateSizeEstimate(true);
      FillSubtitleList();
      return;
    case kPanelResolutionChosen: {
      const std::u16string text = resolutions.Text();
      if (Is(kOutput3gp) && settings.gp3VideoCodec == kCodecH263 && text != u"Custom") {
        double n[2];
        if (ScanEntryText(text, u"%d x %d", n, 2) == 2) {
          settings.gp3Width = static_cast<int32_t>(n[0]);
          settings.gp3Height = static_cast<int32_t>(n[1]);
        }
        return;
      }
      if (Is(kOutputDv)) {
        // The tag of a DV size is the row of its rate: choosing the PAL size, tag 1, selects the
        // 25.00 entry.
        frameRates.selected = static_cast<int32_t>(std::clamp<int64_t>(resolutions.Tag(), 0, frameRates.Count() - 1));
      } else {
        if (text == u"Custom") {
          int32_t w = 0, h = 0;
          if (!askCustomResolution || !askCustomResolution(&w, &h)) {
            // A cancelled question puts back the last real choice, so the list does not stay on
            // "Custom" with no size behind it.
            resolutions.selected = lastResolutionIndex;
            return;
          }
          AddCustomResolution(w, h);
        } else {
          lastResolutionIndex = resolutions.selected;
        }
        ShowCustomPreset();
        settings.mp4PspMuxer = false;
        changed = true;
      }
      UpdateSizeEstimate(true);
      OnUpdateControls();
      return;
    }
    case kPanelFrameRateChosen:
      if (Is(kOutputDv)) {
        resolutions.selected = static_cast<int32_t>(std::clamp<int64_t>(frameRates.Tag(), 0, resolutions.Count() - 1));
      } else {
        if (frameRates.Text() == u"Custom") {
          double rate = 25.0;
          bool constant = false;
          // For AVI and MPEG the dialog hides the choice between constant and variable, and the
          // rate is then treated as constant.
          const bool hide = Is(kOutputAvi) || Is(kOutputMpeg);
          if (!askCustomFrameRate || !askCustomFrameRate(&rate, &constant, hide)) {
            frameRates.selected = lastFrameRateIndex;
            return;
          }
          // Set before AddCustomFrameRate, which words the new entry by this flag.
          settings.forceFixedFrameRate = hide || constant;
          AddCustomFrameRate(rate);
        } else {
          lastFrameRateIndex = frameRates.selected;
        }
        ShowCustomPreset();
        settings.mp4PspMuxer = false;
        changed = true;
      }
      UpdateSizeEstimate(true);
      return;
    case kPanelFitChosen:
      // The settings are not touched here; resizeType is taken from the list in
      // ApplyResolutionAndFit.
      fitMode = std::clamp(fits.selected, 0, 3);
      return;
    default:
      return;
  }
}

// The lists follow the settings just when the preset file could be loaded. Without one, a named
// preset leaves the lists alone.
void LFormatPanelModel::LoadPreset(const std::u16string& key) {
  if (!presetFolder.empty() && LoadExportPreset(presetFolder.c_str(), key.c_str(), &settings)) {
    ApplyPreset(key);
  } else if (key != u"Custom" && key != u"Default") {
    settings.mp4PspMuxer = false;
  }
}

void LFormatPanelModel::SelectPreset(const std::u16string& key) {
  std::u16string display;
  DisplayOf(key, &display);
  std::u16string chosen = key;
  // A key the list does not know falls back to the first preset, and the key is changed to match,
  // so the name shown and the preset loaded stay the same.
  if (!presets.SelectText(display.empty() ? key : display)) {
    presets.selected = presets.Count() > 0 ? 0 : -1;
    chosen = KeyOf(presets.Text());
  }
  const LExportSettings* stateSettings = ExportConfigSettings(state);
  // Settings already in the export state win: they are shown under the preset's name without
  // reading its file. The file is loaded when no format was set yet or in lossless mode 1.
  if (!stateSettings || stateSettings->outputType < 0 || state->LosslessMode == 1) {
    LoadPreset(chosen);
  } else {
    ApplyPreset(chosen);
  }
  // With "Custom" shown, the settings count as edited, so picking another preset will save them
  // first.
  changed = presets.Text() == u"Custom";
}

// Brings the lists in line with the settings. The refill comes first because the entries depend on
// the output type, and the selections follow once the entries exist.
void LFormatPanelModel::ApplyPreset(const std::u16string& key) {
  RefillListsExceptPresets();
  encoderLinkShown = !Is(kOutputDv);
  std::u16string display;
  DisplayOf(key, &display);
  presets.SelectText(display.empty() ? key : display);
  if (const char16_t* extension = settings.GetExtension()) formats.SelectText(extension);
  FillSubtitleList();
  // "Default" follows the content and not the stored size; if no automatic entry matches, the size
  // is selected or added like any other.
  if (key == u"Default" && content && content->HasSize()) {
    const int32_t w = content->width >= 1 ? content->width : settings.width;
    const int32_t h = content->height >= 1 ? content->height : settings.height;
    if (!SelectAutoResolution(w, h)) SelectResolution(w, h);
  } else if (settings.resize) {
    SelectResolution(settings.width, settings.height);
  } else if (resolutions.selected < 0) {
    SelectResolution(1920, 1080);
  }
  fitMode = std::clamp(settings.resizeType, 0, 3);
  // A stored mode 3 has no entry when the blur padding test is off; the list then keeps its
  // selection while fitMode still holds 3.
  if (fitMode < fits.Count()) fits.selected = fitMode;
  if (key == u"Default" && content) {
    SelectAutoFrameRate(content->frameRate > 0 ? content->frameRate : settings.frameRate, true);
  } else if (settings.changeFrameRate) {
    SelectFrameRate(settings.frameRate, settings.forceFixedFrameRate);
  } else if (frameRates.selected < 0) {
    SelectFrameRate(30, false);
  }
  if (settings.forceFixedFrameRate) {
    // The position of a matching rate in this table is used directly as the row in the list, so
    // both must be in the same order: 29.97 selects row 3, counted from 0. The loop runs
    // downwards, so the lowest matching row wins.
    static const double kStandard[] = {15, 24, 25, 29.97, 30, 48, 50, 60};
    int32_t position = frameRates.Count() - 1;
    for (int32_t i = 7; i >= 0; --i)
      if (std::fabs(kStandard[i] - settings.fixedFrameRate) <= 2.220446049250313e-16 ||
          std::fabs(kStandard[i] - settings.frameRate) <= 2.220446049250313e-16)
        position = i;
    if (position < frameRates.Count()) frameRates.selected = position;
  }
  // Has to follow the size selection, because for H.263 it replaces that list and makes its own
  // choice.
  Fill3gpSizes();
  if (formatChanged) formatChanged(formats.Text());
  OnUpdateControls();
  UpdateEncoderLink();
  UpdateSizeEstimate(true);
}

void LFormatPanelModel::StorePresetSettings(const std::u16string& name) {
  // Reads the lists into the settings before they are written. The switch inside reloads the
  // stored values of the format, so the current bitrates are carried over and put back within the
  // limits.
  ApplyFileFormat(true);
  // The copy points the settings at a file of the preset's own; a refused
  // or failed copy leaves the path as it was rather than naming a file that
  // is not there.
  if (Is(kOutputAvi) && settings.aviType == 1 && settings.aviWaveFormatPath[0])
    CopyPresetWaveFormat(presetListName.c_str(), settings.aviWaveFormatPath);
  if (Is(kOutputDv)) settings.dvPal = resolutions.Text().find(u"PAL") != std::u16string::npos;
  if (!presetFolder.empty()) SaveExportPreset(presetFolder.c_str(), name.c_str(), settings);
}

void LFormatPanelModel::CheckLossless() {
  if (state->LosslessMode == 2 || !content) return;
  // A temporary configuration, used just for this question and freed here before either outcome is
  // handled.
  LExportConfig* probe = CreateExportConfig();
  if (!probe) return;
  const bool can = content->CanExportLossless(*probe);
  delete probe;
  if (can) {
    const std::u16string previous = formats.Text();
    // Loading "Custom" may change the file format, so the earlier one is selected again and
    // handled like a choice by the user. If the new list no longer has it, the loaded format
    // stays.
    LoadPreset(u"Custom");
    if (formats.Text() != previous && formats.SelectText(previous)) OnCommand(kPanelFormatChosen);
  } else {
    state->LosslessMode = 2;
    if (losslessRefused) losslessRefused();
  }
}

// Checks format, resolution, aspect ratio, frame rate and disk space in that order, and writes
// nothing to the export state until all have passed. On false the preset key is not set either.
bool LFormatPanelModel::ValidateAndCommit(std::u16string* presetKey) {
  auto refuse_ = [&](int32_t id, const char16_t* title, const char16_t* text) {
    if (refuse) refuse(id, title, text);
    return false;
  };
  if (formats.Text().empty()) return refuse_(11011, u"Invalid file format", u"Please select a valid file format.");
  int32_t w = 0, h = 0;
  if (!ReadResolutionText(resolutions.Text(), &w, &h))
    return refuse_(11012, u"Invalid video resolution", u"Please select a valid resolution.");
  if (content && content->HasSize()) {
    requestedWidth = w;
    requestedHeight = h;
    // Compares the shapes by multiplying crosswise, with no rounding: for 1920 x 1080 content and
    // a choice of 1280 x 720 both products are 1382400, so no question is asked. A zero size
    // always asks.
    if (content->motionEffects &&
        (w == 0 || h == 0 || int64_t{content->height} * w != int64_t{content->width} * h)) {
      const LAspectAnswer answer = askAspect ? askAspect(w, h, content->width, content->height) : LAspectAnswer::kClosed;
      if (answer == LAspectAnswer::kMatchContent) {
        if (!SelectAutoResolution(content->width, content->height)) SelectResolution(content->width, content->height);
      } else if (answer == LAspectAnswer::kChangePreview) {
        // The caller finds the wish in this flag, as the false result alone looks like any other
        // refusal.
        previewAspectRequested = true;
        return false;
      } else if (answer != LAspectAnswer::kProceed) {
        return false;
      }
    }
  }
  double rate = 0;
  if (frameRates.Text() != u"Custom" && ReadFrameRateText(frameRates.Text(), &rate) == LRateKind::kNone)
    return refuse_(11013, u"Invalid video framerate", u"Please select a valid framerate.");
  if (!ConfirmDiskSpace()) return false;
  *presetKey = KeyOf(presets.Text());
  // Just these two are written back to their files; a named preset keeps the one it has.
  if (*presetKey == u"Custom" || *presetKey == u"Default") StorePresetSettings(*presetKey);
  state->SubtitlesExport = static_cast<int32_t>(subtitles.Tag());
  // If the state has no settings record to copy into, the fit mode is the one video setting handed
  // over.
  if (LExportSettings* stateSettings = ExportConfigSettings(state)) {
    CopyVideoOutputSettings(stateSettings, settings);
  } else {
    state->SetResizeType(settings.resizeType);
  }
  return true;
}

// Stores the tag and not the position. Panels without a stereo list store 0, and a list with no
// selection counts as its first entry, whose tag is 3.
void LFormatPanelModel::GetStereoChoice() {
  state->Stereoscopic_StereoFormat =
      stereo.Count() == 0 ? 0 : static_cast<int32_t>(stereo.selected >= 0 ? stereo.Tag() : stereo.entries[0].tag);
  state->Stereoscopic_ConvertTo3D = convertTo3D;
}
