/*
 * Keeps export presets as files in named folders under the user data folder. GetPresetFolder
 * supplies the folder, LoadExportPreset reads one file into a settings record, and
 * CreatePortablePresets writes a file for each row of the device table, named by the row's id.
 */
#include "export/settings/PortablePresets.h"

#include <string_view>

#include "base/files/DataFolders.h"
#include "base/files/DirectoryTree.h"
#include "base/formats/ParamFile.h"
#include "base/files/Paths.h"
#include "export/settings/DeviceTable.h"
#include "platform/FileSystem.h"

bool GetPresetFolder(const char16_t* name, char16_t* out) {
  char16_t data[260];
  if (!GetUserDataFolder(data) || !CombinePath(out, data, name)) return false;
  // Making the folder fails once it exists; an existing folder is as good.
  if (CreateDirectoryTree(out)) return true;
  // Distinguishes an existing folder from a plain file of the same name, which makes the call
  // fail.
  LFileInfo info;
  return PlatformGetFileInfoFollow(out, &info) && info.kind == kFileKindFolder;
}

bool LoadExportPreset(const char16_t* folder, const char16_t* name, LExportSettings* settings) {
  LDatParamFile file;
  // On failure the caller's settings have not been touched.
  if (!OpenExistingDatParamFile(folder, &file, name)) return false;
  settings->LoadFromPreset(file.GetInt(u"Type", -1), file);
  return true;
}

bool CreatePortablePresets() {
  char16_t folder[260];
  if (!GetPresetFolder(u"PortablePresets", folder)) return false;
  bool ok = true;
  for (int i = 0; i < kDeviceRowCount; ++i) {
    const LDeviceRow& row = DeviceRows()[i];
    // A fresh record for each device keeps values from the previous row out of the next file.
    LExportSettings s(kOutputMp4, u"VideoOutput");
    if (std::u16string_view(row.id) == u"SonyPSP") {
      // The PSP plays MPEG-4 Part 2 at a fixed rate through its own muxer.
      s.width = 480;
      s.height = 272;
      s.forceFixedFrameRate = true;
      s.frameRate = s.fixedFrameRate = 29.97002997002997;
      s.mp4PspMuxer = true;
      s.mp4IpodMuxer = false;
      s.videoCodec = kCodecMpeg4;
      s.video.useQualityScale = false;
      s.video.bitrate = 512;
      s.video.maxBitrate = 768;
      s.audio.useQualityScale = false;
      s.audio.bitrate = 64;
    } else {
      s.devicePreset = &row;
      s.width = row.width;
      s.height = row.height;
      // A fixed rate takes precedence over a maximum, which only sets the rate without forcing it.
      if (row.fixedFrameRate > 0) {
        s.forceFixedFrameRate = true;
        s.frameRate = s.fixedFrameRate = row.fixedFrameRate;
      } else if (row.maxFrameRate > 0) {
        s.frameRate = row.maxFrameRate;
      }
      s.changeFrameRate = true;
      s.videoCodec = kCodecH264;
      if (row.maxBitrate > 0) {
        s.video.useQualityScale = false;
        // The average is two thirds of the maximum: 768 gives 512, the same pair as the PSP.
        s.video.bitrate = row.maxBitrate * 2 / 3;
        s.video.maxBitrate = row.maxBitrate;
      } else {
        s.video.useQualityScale = true;
        s.video.quality = 3;
      }
    }
    // The defaults leave resize off, and PrepareOutputSettings ignores width and height while it
    // is off.
    s.resize = true;
    LDatParamFile file;
    if (!OpenDatParamFile(folder, &file, row.id)) {
      // One failed file does not stop the remaining devices; it only makes the final result false.
      ok = false;
      continue;
    }
    s.SaveToPreset(&file);
    // LoadExportPreset reads this number first to choose the type; 4 is kOutputMp4.
    file.SetString(u"Type", u"4");
    if (!file.Close()) ok = false;
  }
  return ok;
}
