/*
 * Fills, copies and serializes the export settings and builds the object that holds them. Creation
 * runs the base constructor, which applies the defaults. The text form has two parts: the record's
 * parameters, and an output line with the resize type, which the derived class stores. The
 * registered factory, preset check and stereoscopic flag are process-wide atomics, separate from
 * any one configuration.
 */
#include "project/ExportConfig.h"

#include <atomic>
#include <initializer_list>

#include "base/containers/CheckedAlloc.h"
#include "base/formats/ParamMap.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "project/ExportAccounts.h"
#include "project/ExportPaths.h"
#include "project/RecordValues.h"

namespace {

std::atomic<LExportConfigFactory> registered{nullptr};
std::atomic<bool> stereoscopicOutput{false};
std::atomic<LPortablePresetCheck> portableCheck{nullptr};

class LPlainExportConfig final : public LExportConfig {
 public:
  void CopyFrom(const LExportConfig& other) override {
    AssignRecord(other);
    // The resize type is no part of the record, so it is fetched through the virtual getter, which
    // works whatever class other is.
    resizeType = other.GetResizeType();
  }
  int32_t GetResizeType() const override { return resizeType; }
  void SetResizeType(int32_t type) override { resizeType = type; }

 private:
  int32_t resizeType = 0;
};

void SetText(char16_t* array, const char16_t* text) { CopyMaxPathW(array, text); }

}  // namespace

LExportConfig::LExportConfig() {
  Disc_DVD_NTSC = Disc_Bluray_NTSC = IsNtscRegion();
  SetDefaults();
}

// Also fit for a configuration already in use, since it empties texts left from before. It assigns
// no resize type, which a derived class holds.
void LExportConfig::SetDefaults() {
  Type = 2;
  SubtitlesExport = 1;
  LosslessMode = 0;
  SetText(Computer_Preset, u"Default");
  SetText(Video360_Preset, u"Default");
  SetText(Portable_Preset, u"AppleiPhone6S_6SP");
  SetText(Disc_DVD_Data_Preset, u"Widescreen TV");
  SetText(Disc_Bluray_Data_Preset, u"Widescreen TV");
  SetText(Stereoscopic_Preset, u"Widescreen TV");
  SetText(YouTube_Preset, u"YouTube 720p");
  SetText(Dropbox_Preset, u"720p");
  SetText(GoogleDrive_Preset, u"720p");
  SetText(OneDrive_Preset, u"720p");
  for (char16_t* text : {Computer_FilePath, Portable_FilePath, Video360_FilePath, Disc_Name, Disc_ImagePath,
                         ImageSequence_FilePath, Upload_FilePath, Youtube_Title, Flickr_Title, Flickr_Description,
                         Flickr_Tags, Vimeo_Title, Vimeo_Resolution, Dropbox_FilePath, GoogleDrive_FilePath,
                         OneDrive_FilePath, Stereoscopic_FilePath})
    text[0] = 0;
  Youtube_Keywords[0] = 0;
  Youtube_CategoryID[0] = 0;
  Youtube_Description.Clear();
  Vimeo_Description.Clear();
  vimeoWidth = vimeoHeight = vimeoVideoBitrate = vimeoAudioBitrate = 0;
  Disc_IDDrive = 255;
  Disc_DVD_NTSC = Disc_Bluray_NTSC = IsNtscRegion();
  Disc_DVD_Widescreen = Disc_DVD_AutoBitrate = true;
  Disc_DVD_AverageBitrate = 4000;
  Disc_DVD_MaximumBitrate = 9000;
  Disc_DVD_AudioBitrate = 96;
  Disc_Bluray_Widescreen = Disc_Bluray_AutoBitrate = false;
  Disc_Bluray_AverageBitrate = Disc_Bluray_MaximumBitrate = Disc_Bluray_AudioBitrate = 0;
  ImageSequence_Format = 0;
  ImageSequence_JPG_Quality = 85;
  ImageSequence_Width = 1024;
  ImageSequence_Height = 576;
  Upload_DeleteFile = true;
  YouTube_FrameRate = Vimeo_FrameRate = 30.0;
  YouTube_ForceFixedFrameRate = false;
  youTube360 = youTube3D = false;
  Youtube_Privacy = 0;
  Flickr_Safety = 1;
  Flickr_Public = Flickr_Friend = Flickr_Family = true;
  Flickr_Hidden = false;
  Vimeo_IsAutoDetectedFrameRate = true;
  Vimeo_Privacy = 0;
  Stereoscopic_StereoFormat = 7;
  Stereoscopic_ConvertTo3D = true;
  SetDefaultOutputNames(u"");
  // Reads the user's settings, so a reset keeps the stored account. It may also encipher a secret
  // still stored in the clear, which means that even constructing a configuration can write
  // settings.
  LoadFlickrAccount(this);
}

bool LExportConfig::GetOutputPath(int32_t index, char16_t* out) const {
  out[0] = 0;
  const char16_t* path = nullptr;
  // The index counts from 0 and the labels from 2: index 0 gives Computer_FilePath, 16 gives
  // Video360_FilePath, and 3, 7, 10, 11, 13 and 14 share the upload path.
  switch (index + 2) {
    case 2: path = Computer_FilePath; break;
    case 3: path = Portable_FilePath; break;
    case 4: path = ImageSequence_FilePath; break;
    case 6: path = Stereoscopic_FilePath; break;
    case 18: path = Video360_FilePath; break;
    case 5: case 9: case 12: case 13: case 15: case 16: path = Upload_FilePath; break;
    default: return false;  // no destination, a disc, or out of range
  }
  CopyMaxPathW(out, path);
  return true;
}

bool LExportConfig::WritesStereoscopicOutput() const {
  if (Type == 6) return true;
  // Type 5 needs the 3D switch and a format from 2 to 7: the default format 7 counts, 1 and 8 do
  // not.
  return Type == 5 && youTube3D && Stereoscopic_StereoFormat >= 2 && Stereoscopic_StereoFormat <= 7;
}

void LExportConfig::WriteLines(LStringA* text) const {
  LStringA line;
  // Written to its own string and then appended, so what text already holds is kept.
  WriteParams(&line);
  text->Append(line);
  WriteOutputLine(text);
  text->Terminate();
}

void LExportConfig::ReadLines(const char* dialogLine, const char* outputLine) {
  ReadParams(dialogLine ? dialogLine : "");
  ReadOutputLine(outputLine ? outputLine : "");
}

void LExportConfig::WriteOutputLine(LStringA* text) const {
  // Resize type 3 gives "videooutput=1&resizetype=3" and a line end; videooutput is fixed at 1,
  // and ReadOutputLine does not look at it.
  AppendFormatStringA(text, "videooutput=1&resizetype=%i\r\n", FormatArgs(GetResizeType()).data());
}

void LExportConfig::ReadOutputLine(const char* outputLine) {
  LParamMap map;
  map.Parse(outputLine);
  // The present value is the fallback, so a line without the key changes nothing.
  SetResizeType(RecordInt32(map, "resizetype", GetResizeType()));
}

void SetPortablePresetCheck(LPortablePresetCheck check) { portableCheck.store(check); }

bool IsKnownPortablePreset(const char16_t* key) {
  LPortablePresetCheck check = portableCheck.load();
  // Until a check is registered every key counts as known, so no preset is turned down for lack of
  // one.
  return !check || check(key);
}

void SetExportConfigFactory(LExportConfigFactory factory) { registered.store(factory); }

LExportConfig* CreateExportConfig() {
  // A registered factory has the last word: a null from it is returned, with no fallback to the
  // plain class.
  if (LExportConfigFactory f = registered.load()) return f();
  return CheckedNew<LPlainExportConfig>();
}

void SetStereoscopicOutput(bool on) { stereoscopicOutput.store(on); }

bool IsStereoscopicOutput() { return stereoscopicOutput.load(); }
