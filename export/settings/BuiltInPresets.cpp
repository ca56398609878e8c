/*
 * Writes the built-in export presets, one parameter file per table row, and translates between the
 * names shown for presets and the keys they are stored under. The general rows are applied in
 * order to one settings object that carries values from row to row, while the 360 degree rows
 * share a fixed set of values. Each result goes through SaveExportPreset. The name tables are
 * separate from the rows: an entry leads to a written preset only when its key equals a row's
 * name, so both must change together.
 */
#include <cstring>
#include "export/settings/BuiltInPresets.h"

#include "base/files/FileFacts.h"
#include "base/files/FileRetry.h"
#include "base/files/Paths.h"
#include "base/formats/ParamFile.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"
#include "base/text/TextCompare.h"
#include <initializer_list>
#include "export/settings/DeviceTable.h"
#include "export/settings/ExportSettings.h"
#include "export/settings/PortablePresets.h"

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr double kNtscRate60 = 60000.0 / 1001.0;
// Marks a value the row leaves alone. It has to be negative because 0 is a real setting here, such
// as a quality scale that is off or a GIF loop count of 0.
constexpr int kKeep = -1;
constexpr uint32_t kPresetTimeoutMs = 2000;  // the row keeps the value it finds

// kSame goes on from the settings the previous row left; the others set the output type anew
// before the row's own values are applied.
enum class Base : uint8_t { kSame, kMp4, kSwf, kGif };

// One general preset: what it starts from and the values it sets.
struct LPresetRow {
  const char16_t* name;
  Base base;
  // Size and rate have no keep value: Apply sets them for every row.
  int32_t width, height;
  double rate;
  int32_t codec = kKeep;
  int32_t qualityScale = kKeep;  // 0 off, 1 on
  int32_t quality = kKeep;
  int32_t videoBitrate = kKeep;
  int32_t videoMax = kKeep;
  int32_t audioQualityScale = kKeep;
  int32_t audioBitrate = kKeep;
  // Works one way only: true turns both muxer flags off, false leaves them as they are and doesn't
  // turn them back on.
  bool muxersOff = false;
  int32_t gifLoops = kKeep;
};

// The order matters, since a kSame row inherits from the rows above it. "YouTube 1080p HD" sets
// only size and rate; its quality 3 comes from the 480p row and its audio bitrate 320 from the
// 720p row. Likewise "SonyPS5" takes quality 4 from "SonyPS4Pro" and bitrates 8192 and 10240 from
// "SonyPS4". Moving, removing or inserting a row can therefore change the presets after it, up to
// the next row with a base of its own.
const LPresetRow kGeneral[] = {
    {u"YouTube 480p", Base::kMp4, 854, 480, kNtscRate, kKeep, 1, 3, kKeep, kKeep, 0, 128},
    {u"YouTube 720p", Base::kSame, 1280, 720, kNtscRate, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, 320},
    {u"YouTube 1080p HD", Base::kSame, 1920, 1080, kNtscRate},
    {u"Default", Base::kSame, 1920, 1080, kNtscRate},
    {u"YouTube 1440p (2K)", Base::kSame, 2560, 1440, kNtscRate},
    {u"YouTube 2160p (4K)", Base::kSame, 3840, 2160, kNtscRate},
    {u"Internet Video", Base::kSwf, 320, 240, kNtscRate, kKeep, 0, kKeep, 384, 512, 0, 32},
    {u"Animated GIF", Base::kGif, 320, 240, 15.0, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, false, 0},
    {u"TV NTSC", Base::kMp4, 640, 480, kNtscRate, 28, 1, 3, kKeep, kKeep, 0, 128, true},
    {u"TV PAL", Base::kSame, 768, 576, 25.0},
    {u"Widescreen TV", Base::kSame, 1024, 576, kNtscRate},
    {u"720p", Base::kSame, 1280, 720, kNtscRate, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, 320},
    {u"HD 1080p", Base::kSame, 1920, 1080, kNtscRate},
    {u"HD 1440p (2K)", Base::kSame, 2560, 1440, kNtscRate},
    {u"HD 2160p (4K)", Base::kSame, 3840, 2160, kNtscRate},
    {u"PS3 720", Base::kMp4, 1280, 720, kNtscRate, 28, 1, 3, 4096, 8192, 0, 320, true},
    {u"PS3 HD 1080", Base::kSame, 1920, 1080, kNtscRate, kKeep, kKeep, kKeep, 8192, 10240},
    {u"SonyPS4", Base::kMp4, 1920, 1080, kNtscRate, 28, 1, 3, 8192, 10240, 0, 320, true},
    {u"SonyPS4Pro", Base::kSame, 3840, 2160, kNtscRate, kKeep, kKeep, 4},
    {u"SonyPS5", Base::kSame, 3840, 2160, kNtscRate60},
    {u"Facebook 480p", Base::kMp4, 854, 480, kNtscRate, 28, 1, 3, 1024, 3072, 0, 128},
    {u"Facebook 720p", Base::kSame, 1280, 720, kNtscRate, kKeep, kKeep, kKeep, 8192, 10240, kKeep, 240},
    {u"Facebook - Vertical Video (9:16 - 720 x 1280)", Base::kSame, 720, 1280, kNtscRate},
    {u"Facebook 1080p", Base::kSame, 1920, 1080, kNtscRate, kKeep, kKeep, kKeep, 8192, 16384, kKeep, 320},
    {u"Facebook - Vertical Video (9:16 - 1080 x 1920)", Base::kSame, 1080, 1920, kNtscRate},
    {u"YouTube - Vertical Video (1:2)", Base::kSame, 600, 1200, kNtscRate, kKeep, kKeep, kKeep, 2048, 16384, kKeep,
     320},
    {u"YouTube - Vertical Video (2:3)", Base::kSame, 600, 900, kNtscRate},
    {u"YouTube - Vertical Video (4:5)", Base::kSame, 1080, 1350, kNtscRate},
    {u"YouTube - Vertical Video (9:16)", Base::kSame, 1080, 1920, kNtscRate},
    {u"Instagram - Vertical Video (4:5)", Base::kSame, 1080, 1350, kNtscRate},
    {u"Instagram - Vertical Video (9:16)", Base::kSame, 1080, 1920, kNtscRate},
    {u"iPhone - Vertical Video (9:16)", Base::kSame, 1080, 1920, kNtscRate},
    {u"Android Phone - Vertical Video (9:16)", Base::kSame, 1080, 1920, kNtscRate},
    {u"Twitter MP4", Base::kMp4, 1280, 720, kNtscRate, 28, 1, 3, 2048, 2048, 0, 128},
    {u"Vimeo MP4", Base::kMp4, 1280, 720, kNtscRate, 28, 1, 3, kKeep, kKeep, 0, 128},
};

// Unlike LPresetRow there is no keep value: each row gives all five numbers, so the order of these
// rows has no effect on what is saved.
struct L360Row {
  const char16_t* name;
  int32_t width, height, videoBitrate, videoMax, audioBitrate;
};

// "Default" repeats the values of the 960p row; change both to keep them alike.
const L360Row k360[] = {
    {u"360 Degree 640p", 1280, 640, 4096, 8192, 240},   {u"360 Degree 720p", 1440, 720, 8192, 10240, 240},
    {u"360 Degree 960p", 1920, 960, 8192, 10240, 240},  {u"Default", 1920, 960, 8192, 10240, 240},
    {u"360 Degree 1280p", 2560, 1280, 10240, 16384, 240}, {u"360 Degree 1920p", 3840, 1920, 16384, 32768, 320},
};

// Writes type in decimal. The digits come out lowest first and are then reversed: 28 is collected
// as 8, 2 and written as "28". The do loop makes 0 give "0", and a negative type is written as "0"
// too. out needs room for 11 characters, ten digits and the end mark.
void TypeText(int32_t type, char16_t* out) {
  char digits[12];
  int n = 0;
  uint32_t t = type < 0 ? 0u : static_cast<uint32_t>(type);
  do {
    digits[n++] = static_cast<char>('0' + t % 10);
    t /= 10;
  } while (t);
  for (int i = 0; i < n; ++i) out[i] = static_cast<char16_t>(digits[n - 1 - i]);
  out[n] = 0;
}

// The type is stored as text under its own key, after the settings have written their values.
void FillPreset(LDatParamFile* file, const LExportSettings& s) {
  s.SaveToPreset(file);
  char16_t type[16];
  TypeText(s.outputType, type);
  file->SetString(u"Type", type);
}

// Lays a row over the settings. What the row keeps stays as the previous row or the base left it;
// size, frame rate and the three resize fields are set every time, so no row can inherit those.
void Apply(const LPresetRow& row, LExportSettings* s) {
  if (row.codec != kKeep) s->videoCodec = row.codec;
  if (row.qualityScale != kKeep) s->video.useQualityScale = row.qualityScale != 0;
  if (row.quality != kKeep) s->video.quality = row.quality;
  if (row.videoBitrate != kKeep) s->video.bitrate = row.videoBitrate;
  if (row.videoMax != kKeep) s->video.maxBitrate = row.videoMax;
  if (row.audioQualityScale != kKeep) s->audio.useQualityScale = row.audioQualityScale != 0;
  if (row.audioBitrate != kKeep) s->audio.bitrate = row.audioBitrate;
  if (row.muxersOff) s->mp4PspMuxer = s->mp4IpodMuxer = false;
  if (row.gifLoops != kKeep) s->gifLoopTimes = row.gifLoops;
  // Both switches go on together with the numbers, so that each preset asks for its own size and
  // rate.
  s->width = row.width;
  s->height = row.height;
  s->frameRate = row.rate;
  s->resize = true;
  s->changeFrameRate = true;
  s->resizeType = 0;
}

constexpr LExportPresetName kEnd{nullptr, nullptr};
// A group has a null display name but a key that isn't null, which is how IsEnd tells it from
// kEnd.
constexpr LExportPresetName kGroup{nullptr, u""};

// Group boundaries carry an empty key so that two nulls in a row end a table.
const LExportPresetName kTableA[] = {{u"HD 2160p (4K)", u"HD 2160p (4K)"}, {u"HD 1440p (2K)", u"HD 1440p (2K)"}, kEnd};
const LExportPresetName kTableB[] = {{u"HD 1080p", u"HD 1080p"},     {u"720p", u"720p"}, kGroup,
                               {u"Widescreen TV", u"Widescreen TV"}, {u"TV NTSC", u"TV NTSC"},
                               {u"TV PAL", u"TV PAL"},         kEnd};
const LExportPresetName kTableC[] = {kGroup,
                               {u"YouTube 720p", u"YouTube 720p"},
                               {u"YouTube 1080p HD", u"YouTube 1080p HD"},
                               {u"YouTube 1440p (2K)", u"YouTube 1440p (2K)"},
                               {u"YouTube 2160p (4K)", u"YouTube 2160p (4K)"},
                               kEnd};
const LExportPresetName kTableD[] = {{u"Facebook 720p", u"Facebook 720p"}, {u"Facebook 1080p", u"Facebook 1080p"}, kEnd};
const LExportPresetName kTableE[] = {{u"Animated GIF", u"Animated GIF"}, {u"Internet Video", u"Internet Video"}, kEnd};
// The shown name and the key differ here: "PS5" is stored as "SonyPS5". The key is the one that
// must match the row's name in kGeneral.
const LExportPresetName kTableF[] = {kGroup,
                               {u"PS5", u"SonyPS5"},
                               {u"PS4 Pro", u"SonyPS4Pro"},
                               {u"PS4", u"SonyPS4"},
                               {u"PS3 HD 1080", u"PS3 HD 1080"},
                               {u"PS3 720", u"PS3 720"},
                               kEnd};
// The display names add the pixel size, the keys do not, so a size changed in kGeneral has to be
// changed in the text here as well.
const LExportPresetName kTableG[] = {
    kGroup,
    {u"YouTube - Vertical Video (1:2 - 600 x 1200)", u"YouTube - Vertical Video (1:2)"},
    {u"YouTube - Vertical Video (2:3 - 600 x 900)", u"YouTube - Vertical Video (2:3)"},
    {u"YouTube - Vertical Video (4:5 - 1080 x 1350)", u"YouTube - Vertical Video (4:5)"},
    {u"YouTube - Vertical Video (9:16 - 1080 x 1920)", u"YouTube - Vertical Video (9:16)"},
    {u"Instagram - Vertical Video (4:5 - 1080 x 1350)", u"Instagram - Vertical Video (4:5)"},
    {u"Instagram - Vertical Video (9:16 - 1080 x 1920)", u"Instagram - Vertical Video (9:16)"},
    {u"iPhone - Vertical Video (9:16 - 1080 x 1920)", u"iPhone - Vertical Video (9:16)"},
    {u"Android Phone - Vertical Video (9:16 - 1080 x 1920)", u"Android Phone - Vertical Video (9:16)"},
    kEnd};
// Here the keys carry the size too, so changing it in the text also means renaming the row in
// kGeneral.
const LExportPresetName kTableH[] = {
    {u"Facebook - Vertical Video (9:16 - 720 x 1280)", u"Facebook - Vertical Video (9:16 - 720 x 1280)"},
    {u"Facebook - Vertical Video (9:16 - 1080 x 1920)", u"Facebook - Vertical Video (9:16 - 1080 x 1920)"},
    kEnd};
// "Custom" has no row in kGeneral, so no built-in preset is written for it.
const LExportPresetName kTableI[] = {kGroup, {u"Default", u"Default"}, {u"Custom", u"Custom"}, kEnd};
const LExportPresetName kTableJ[] = {kGroup, {u"Custom", u"Custom"}, kEnd};
// These keys are the row names of k360, not of kGeneral.
const LExportPresetName kTableK[] = {kGroup,
                               {u"360 Degree 640p", u"360 Degree 640p"},
                               {u"360 Degree 720p", u"360 Degree 720p"},
                               {u"360 Degree 960p", u"360 Degree 960p"},
                               {u"360 Degree 1280p", u"360 Degree 1280p"},
                               {u"360 Degree 1920p", u"360 Degree 1920p"},
                               kEnd};

// The position in this list is the index GeneralPresetTable takes, so a reordering changes what
// callers get. kTableJ and kTableK are left out and have functions of their own.
const LExportPresetName* const kGeneralTables[] = {kTableA, kTableB, kTableC, kTableD, kTableE,
                                             kTableF, kTableG, kTableH, kTableI};

// The look-up order; null stands for the portable device names.
const LExportPresetName* const kLookupOrder[] = {kTableB, kTableF, nullptr, kTableI, kTableJ, kTableA,
                                           kTableC, kTableD, kTableE, kTableK, kTableG, kTableH};

// Both must be null; testing the display name alone would stop at the first group boundary.
bool IsEnd(const LExportPresetName& e) { return !e.display && !e.key; }

// Finds text among the display names or the keys and copies its counterpart to out. The first
// match in kLookupOrder wins. When text is null, empty or not found, out is left empty and the
// result is false.
bool Lookup(const char16_t* text, bool byDisplay, char16_t* out) {
  out[0] = 0;
  if (!text || !text[0]) return false;
  for (const LExportPresetName* table : kLookupOrder) {
    if (!table) {
      if (byDisplay ? DeviceIdFromDisplayName(out, text) : DeviceDisplayNameFromId(out, text)) return true;
      // Clears whatever the failed device look-up may have left, so that a miss in all tables
      // still ends with an empty out.
      out[0] = 0;
      continue;
    }
    for (const LExportPresetName* e = table; !IsEnd(*e); ++e) {
      // Group boundaries have no name to compare.
      if (!e->display) continue;
      if (TextEquals(byDisplay ? e->display : e->key, text)) {
        CopyMaxPathW(out, byDisplay ? e->key : e->display);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// The preset store compares each value and saves the file (a new file
// renamed over the old) only when one changed.
bool SaveExportPreset(const char16_t* folder, const char16_t* name, const LExportSettings& s) {
  LDatParamFile file;
  if (!OpenDatParamFile(folder, &file, name)) return false;
  FillPreset(&file, s);
  // The result of Close is the result of the save, so it must not be dropped.
  return file.Close();
}


// Writes every row of kGeneral into the folder of list. Without a folder nothing is written; a row
// that fails to save makes the result false, but the rows after it are still tried.
bool WriteBuiltInExportPresets(const char16_t* list) {
  char16_t folder[kMaxPath];
  if (!GetPresetFolder(list, folder)) return false;
  bool ok = true;
  // Declared outside the loop on purpose: kSame rows depend on what the earlier rows left in it.
  LExportSettings s(kOutputMp4, u"VideoOutput");
  for (const LPresetRow& row : kGeneral) {
    switch (row.base) {
      case Base::kSame: break;
      case Base::kMp4: s.SetTypeAndLoad(kOutputMp4, u"VideoOutput"); break;
      case Base::kSwf: s.SetTypeAndLoad(kOutputSwf, u"VideoOutput"); break;
      case Base::kGif: s.SetTypeAndLoad(kOutputGif, u"VideoOutput"); break;
    }
    Apply(row, &s);
    if (!SaveExportPreset(folder, row.name, s)) ok = false;
  }
  return ok;
}

// Sets the shared values once, then only size and bitrates per row. It doesn't go through Apply,
// which would set resizeType to 0 instead of the 2 used here.
bool Write360ExportPresets() {
  char16_t folder[kMaxPath];
  if (!GetPresetFolder(u"360Presets", folder)) return false;
  LExportSettings s(kOutputMp4, u"VideoOutput");
  s.resize = s.changeFrameRate = true;
  s.resizeType = 2;
  s.videoCodec = 28;
  s.video.useQualityScale = true;
  s.video.quality = 3;
  s.audio.useQualityScale = false;
  s.frameRate = kNtscRate;
  bool ok = true;
  for (const L360Row& row : k360) {
    s.width = row.width;
    s.height = row.height;
    s.video.bitrate = row.videoBitrate;
    s.video.maxBitrate = row.videoMax;
    s.audio.bitrate = row.audioBitrate;
    if (!SaveExportPreset(folder, row.name, s)) ok = false;
  }
  return ok;
}

// Writes the same general rows into the folder of each list, then the 360 degree set. Each call
// stands before "&& ok", so it runs even after an earlier failure; with the operands swapped, the
// first failure would skip all the rest.
bool WriteAllBuiltInPresets() {
  bool ok = true;
  for (const char16_t* list : {u"BlurayDataDiscPresets", u"DVDDataDiscPresets", u"ComputerPresets", u"DropboxPresets",
                               u"GoogleDrivePresets", u"StereoscopicPresets"})
    ok = WriteBuiltInExportPresets(list) && ok;
  ok = CreatePortablePresets() && ok;
  for (const char16_t* list : {u"OneDrivePresets", u"VimeoPresets"}) ok = WriteBuiltInExportPresets(list) && ok;
  return Write360ExportPresets() && ok;
}

// Valid indexes are 0 to 8, for kTableA to kTableI; others give null, so a caller can count up
// until null. The tables are static and must not be freed.
const LExportPresetName* GeneralPresetTable(int index) {
  constexpr int n = static_cast<int>(sizeof kGeneralTables / sizeof kGeneralTables[0]);
  return index >= 0 && index < n ? kGeneralTables[index] : nullptr;
}
const LExportPresetName* CustomOnlyPresetTable() { return kTableJ; }
const LExportPresetName* Presets360Table() { return kTableK; }

// The two directions of Lookup: display "PS4 Pro" gives key "SonyPS4Pro", and that key gives "PS4
// Pro" back.
bool PresetDisplayToKey(const char16_t* display, char16_t* out) { return Lookup(display, true, out); }
bool PresetKeyToDisplay(const char16_t* key, char16_t* out) { return Lookup(key, false, out); }
