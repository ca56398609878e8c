/*
 * Attaches an export settings record to the export configuration and turns a chosen destination
 * into concrete settings and a video format. PrepareOutputSettings switches on the destination
 * type: the two disc types fill in everything and return, while the others load a preset or set
 * values and continue to a shared end that derives size and rate. Presets are loaded before
 * individual values are overridden, because a load can replace those values. The
 * ExportConfigSettings overloads let code holding only the base configuration reach the record.
 */
#include "export/settings/SettingsExportConfig.h"

#include <string_view>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"
#include "export/settings/PortablePresets.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFormat.h"

namespace {

// The preset list and preset key of each destination with a preset.
struct LDestinationPreset {
  const char16_t* folder;
  const char16_t* key;
};

// The result borrows its texts from literals or from the configuration, so use it while that
// configuration lives. A null folder means there is no preset to load.
LDestinationPreset PresetOf(const LExportConfig& c) {
  switch (c.Type) {
    case 1: return {u"DVDDataDiscPresets", c.Disc_DVD_Data_Preset};
    case 2: return {u"ComputerPresets", c.Computer_Preset};
    case 3: return {u"PortablePresets", c.Portable_Preset};
    case 6: return {u"StereoscopicPresets", c.Stereoscopic_Preset};
    case 9: return {u"ComputerPresets", u"Widescreen TV"};
    case 11: return {u"BlurayDataDiscPresets", c.Disc_Bluray_Data_Preset};
    case 12: return {u"DropboxPresets", c.Dropbox_Preset};
    case 13: return {u"GoogleDrivePresets", c.GoogleDrive_Preset};
    case 16: return {u"OneDrivePresets", c.OneDrive_Preset};
    case 18: return {u"360Presets", c.Video360_Preset};
    default: return {nullptr, nullptr};
  }
}

// A folder or file that cannot be opened is not reported: the settings stay as they were and
// preparation continues with them.
void LoadPreset(const char16_t* list, const char16_t* key, LExportSettings* settings) {
  char16_t folder[260];
  if (GetPresetFolder(list, folder)) LoadExportPreset(folder, key, settings);
}

// The settings take another type, loaded from their own section.
void ReloadAs(LExportSettings* settings, LOutputType type) {
  // The name is copied out first so that the argument does not point into the record
  // SetTypeAndLoad is changing.
  char16_t section[kSettingsTextSize];
  CopySettingsText(section, settings->sectionName);
  settings->SetTypeAndLoad(type, section);
}

}  // namespace

LSettingsExportConfig::LSettingsExportConfig() : settings(kOutputNone, u"VideoOutput") { settings.SetDefaults(); }

void LSettingsExportConfig::CopyFrom(const LExportConfig& other) {
  AssignRecord(other);
  // The whole record, section name included, is copied only when the other object carries one.
  // From any other configuration just the resize type is taken.
  if (const LExportSettings* s = ExportConfigSettings(&other)) {
    CopyVideoOutputSettings(&settings, *s);
  } else {
    settings.resizeType = other.GetResizeType();
  }
}

void LSettingsExportConfig::WriteOutputLine(LStringA* text) const {
  // ToParamString replaces the contents of its target, so the line is built separately and then
  // appended to keep the text already collected.
  LStringA line;
  settings.ToParamString(&line);
  text->AppendText(line.c_str());
}

void LSettingsExportConfig::ReadOutputLine(const char* outputLine) {
  // The block keeps its section: reading a project never renames where
  // the user's settings are stored.
  settings.ReadParamString(outputLine);
}

LExportConfig* NewSettingsExportConfig() { return CheckedNew<LSettingsExportConfig>(); }

LExportSettings* ExportConfigSettings(LExportConfig* config) {
  // The cast gives null for a null pointer and for a configuration of another class, so callers
  // must test the result. The pointer goes into the configuration and lasts only as long as it
  // does.
  auto* own = dynamic_cast<LSettingsExportConfig*>(config);
  return own ? &own->settings : nullptr;
}

const LExportSettings* ExportConfigSettings(const LExportConfig* config) {
  const auto* own = dynamic_cast<const LSettingsExportConfig*>(config);
  return own ? &own->settings : nullptr;
}

void PrepareOutputSettings(const LExportConfig& config, LExportSettings* settings, LVideoFormat* format) {
  const LExportSettings* block = ExportConfigSettings(&config);
  const LOutputType blockType = block ? block->outputType : kOutputNone;
  // Chosen from the type in the configuration's own record, before any preset is loaded, so a type
  // brought in by a preset does not affect it.
  int32_t pixelFormat = blockType == kOutputGif || blockType == kOutputApng ? kPixelBgra32 : kPixelI420;
  format->image.aspectNum = format->image.aspectDen = 1;
  switch (config.Type) {
    case 0: {
      ReloadAs(settings, kOutputDvd);
      settings->resize = false;
      settings->changeFrameRate = false;
      settings->vobPal = !config.Disc_DVD_NTSC;
      settings->vobChannels = 2;
      settings->vobWideScreen = config.Disc_DVD_Widescreen;
      settings->vobAudioBitrate = static_cast<int32_t>(config.Disc_DVD_AudioBitrate);
      settings->vobAverageBitrate = static_cast<int32_t>(config.Disc_DVD_AverageBitrate);
      settings->vobMaximumBitrate = static_cast<int32_t>(config.Disc_DVD_MaximumBitrate);
      settings->vobVideoCodec = kCodecMpeg2;
      const bool pal = !config.Disc_DVD_NTSC;
      const bool wide = config.Disc_DVD_Widescreen;
      // Sizes are in square pixels, matching the 1:1 aspect set above. PAL at 576 lines gives 576
      // * 16 / 9 = 1024 or 576 * 4 / 3 = 768; NTSC at 480 lines gives 853 (853.33 cut) or 640.
      format->image.Set(pixelFormat, pal ? (wide ? 1024 : 768) : (wide ? 853 : 640), pal ? 576 : 480);
      format->frameRate = format->upperRate = pal ? 25.0 : 30000.0 / 1001.0;
      format->variableRate = 0;
      // Returns early because the shared end would take the size from the incoming format, as
      // resize is off, and could switch the rate back to variable.
      return;
    }
    case 10:
      ReloadAs(settings, kOutputBluRay);
      settings->width = 1920;
      settings->height = 1080;
      settings->resize = settings->changeFrameRate = true;
      settings->m2tsBdav = settings->m2tsWideScreen = true;
      settings->m2tsVideoCodec = kCodecH264;
      settings->m2tsAudioCodec = kCodecBluRayLpcm;
      // 24000 / 1001 is about 23.976 frames per second; the format below gets the same value as a
      // constant rate.
      settings->frameRate = 24000.0 / 1001.0;
      format->image.Set(pixelFormat, 1920, 1080);
      format->frameRate = format->upperRate = settings->frameRate;
      format->variableRate = 0;
      return;
    case 4:
      settings->resize = settings->changeFrameRate = true;
      settings->width = config.ImageSequence_Width;
      settings->height = config.ImageSequence_Height;
      settings->frameRate = 30.0;
      pixelFormat = config.ImageSequence_Format == 0 || config.ImageSequence_Format == 5 ? kPixelBgra32 : kPixelBgr24;
      break;
    case 5:
      if (std::u16string_view(config.YouTube_Preset) == u"Custom") {
        LoadPreset(u"ComputerPresets", u"Default", settings);
        // The custom size has to follow the load, or the preset's own size would replace it.
        settings->width = config.youTubeCustomWidth;
        settings->height = config.youTubeCustomHeight;
      } else {
        LoadPreset(u"ComputerPresets", config.YouTube_Preset, settings);
      }
      settings->forceFixedFrameRate = config.YouTube_ForceFixedFrameRate;
      settings->frameRate = config.YouTube_FrameRate;
      // Width follows from the height for 360 video: a height of 2160 gives 4320, or 2160 when 3D
      // is also set. It must come after the height is final.
      if (config.youTube360) settings->width = config.youTube3D ? settings->height : 2 * settings->height;
      break;
    case 15:
      LoadPreset(u"ComputerPresets", u"Vimeo MP4", settings);
      settings->width = config.vimeoWidth;
      settings->height = config.vimeoHeight;
      settings->video.useQualityScale = false;
      // Average and maximum are set equal, so no higher peak is allowed for in the settings.
      settings->video.bitrate = settings->video.maxBitrate = config.vimeoVideoBitrate;
      settings->audio.useQualityScale = false;
      settings->audio.bitrate = config.vimeoAudioBitrate;
      settings->forceFixedFrameRate = true;
      settings->frameRate = config.Vimeo_FrameRate;
      break;
    default: {
      const LDestinationPreset preset = PresetOf(config);
      if (preset.folder) LoadPreset(preset.folder, preset.key, settings);
      break;
    }
  }
  int32_t width = format->image.width, height = format->image.height;
  if (settings->resize) {
    width = settings->width;
    height = settings->height;
  }
  // A variable rate sets only upperRate and leaves frameRate as it came in; a fixed rate sets only
  // frameRate.
  if (!settings->forceFixedFrameRate) {
    format->variableRate = 1;
    format->upperRate = settings->frameRate;
  } else {
    format->variableRate = 0;
    format->frameRate = settings->frameRate;
  }
  // Comes after the resize step so that the 3GP group's size wins for H.263, even when resize is
  // on. With the defaults that is 704 x 576.
  if (settings->outputType == kOutput3gp && settings->gp3VideoCodec == kCodecH263) {
    width = settings->gp3Width;
    height = settings->gp3Height;
  }
  format->image.Set(pixelFormat, width, height);
}
