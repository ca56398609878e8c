// The stored choices of the export dialogs for one project: the destination
// last chosen and, per destination, its preset, output path and options.
// Texts are arrays of 260 wide characters (259 and a NUL) unless given
// another size. The names follow the keys of the project line.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

inline constexpr int kExportTextArray = 260;
// Longest description kept; a longer one is cut when read or set.
inline constexpr uint64_t kExportDescriptionMax = 5000;

struct LExportDialogRecord {
  // Video file, device file and 360-degree file.
  char16_t Computer_FilePath[kExportTextArray] = {};
  char16_t Computer_Preset[kExportTextArray] = {};
  char16_t Portable_FilePath[kExportTextArray] = {};
  char16_t Portable_Preset[kExportTextArray] = {};
  char16_t Video360_FilePath[kExportTextArray] = {};
  char16_t Video360_Preset[kExportTextArray] = {};

  // Discs.
  char16_t Disc_Name[kExportTextArray] = {};
  uint8_t Disc_IDDrive = 255;  // 255: written to an image file
  char16_t Disc_ImagePath[kExportTextArray] = {};
  bool Disc_DVD_NTSC = false;
  bool Disc_DVD_Widescreen = false;
  bool Disc_DVD_AutoBitrate = false;
  uint32_t Disc_DVD_AverageBitrate = 0;  // kbit/s
  uint32_t Disc_DVD_MaximumBitrate = 0;
  uint32_t Disc_DVD_AudioBitrate = 0;
  char16_t Disc_DVD_Data_Preset[kExportTextArray] = {};
  bool Disc_Bluray_NTSC = false;
  bool Disc_Bluray_Widescreen = false;
  bool Disc_Bluray_AutoBitrate = false;
  uint32_t Disc_Bluray_AverageBitrate = 0;
  uint32_t Disc_Bluray_MaximumBitrate = 0;
  uint32_t Disc_Bluray_AudioBitrate = 0;
  char16_t Disc_Bluray_Data_Preset[kExportTextArray] = {};

  // Image sequence.
  char16_t ImageSequence_FilePath[kExportTextArray] = {};  // base path, no extension
  char16_t imageFilePattern[kExportTextArray] = {};        // set by the sequence writer; not stored
  int32_t ImageSequence_Format = 0;  // 0 JPG, 1 PNG, 2 JPEG 2000, 3 GIF, 4 TIFF, 5 PNG with alpha
  int32_t ImageSequence_JPG_Quality = 0;
  int32_t ImageSequence_Width = 1;
  int32_t ImageSequence_Height = 1;
  bool imageSequenceFolderExisted = false;  // not stored

  // Uploads.
  char16_t Upload_FilePath[kExportTextArray] = {};
  bool Upload_DeleteFile = false;

  // YouTube. The access token is never kept here: copies of this record
  // ride in every queued job.
  char16_t Youtube_Title[kExportTextArray] = {};
  char16_t youTubeLocalFile[kExportTextArray] = {};  // not stored
  LStringW Youtube_Description;
  char16_t YouTube_Preset[kExportTextArray] = {};
  int32_t youTubeCustomWidth = 0;  // with the preset "Custom"; not stored
  int32_t youTubeCustomHeight = 0;
  double YouTube_FrameRate = 0;
  char16_t Youtube_Keywords[500] = {};
  char16_t Youtube_CategoryID[261] = {};
  int32_t Youtube_Privacy = 0;
  bool YouTube_ForceFixedFrameRate = false;
  bool youTube360 = false;  // set by the export flow; not stored
  bool youTube3D = false;

  // Flickr. The three account values live in the user's settings.
  char16_t Flickr_AuthToken[kExportTextArray] = {};
  char16_t Flickr_AuthTokenSecret[kExportTextArray] = {};
  char16_t Flickr_UserID[kExportTextArray] = {};
  char16_t Flickr_Title[kExportTextArray] = {};
  char16_t Flickr_Description[kExportTextArray] = {};
  char16_t Flickr_Tags[kExportTextArray] = {};
  int32_t Flickr_Safety = 1;
  bool Flickr_Public = false;
  bool Flickr_Friend = false;
  bool Flickr_Family = false;
  bool Flickr_Hidden = false;

  // Vimeo.
  char16_t Vimeo_Title[kExportTextArray] = {};
  char16_t Vimeo_Resolution[kExportTextArray] = {};
  LStringW Vimeo_Description;
  int32_t vimeoWidth = 0;  // set by the Vimeo page; not stored
  int32_t vimeoHeight = 0;
  int32_t vimeoVideoBitrate = 0;
  int32_t vimeoAudioBitrate = 0;
  double Vimeo_FrameRate = 0;
  int32_t Vimeo_Privacy = 0;
  bool Vimeo_IsAutoDetectedFrameRate = true;
  char16_t vimeoPassword[kExportTextArray] = {};  // not stored

  // Cloud storage.
  char16_t Dropbox_FilePath[kExportTextArray] = {};
  char16_t Dropbox_Preset[kExportTextArray] = {};
  char16_t dropboxRemoteName[kExportTextArray] = {};  // not stored
  char16_t GoogleDrive_FilePath[kExportTextArray] = {};
  char16_t GoogleDrive_Preset[kExportTextArray] = {};
  char16_t googleDriveRemoteName[kExportTextArray] = {};
  char16_t OneDrive_FilePath[kExportTextArray] = {};
  char16_t OneDrive_Preset[kExportTextArray] = {};
  char16_t oneDriveRemoteName[kExportTextArray] = {};

  // Stereoscopic 3D.
  char16_t Stereoscopic_FilePath[kExportTextArray] = {};
  char16_t Stereoscopic_Preset[kExportTextArray] = {};
  int32_t Stereoscopic_StereoFormat = -1;  // 2..7; -1 before the defaults
  bool Stereoscopic_ConvertTo3D = false;

  // General.
  int32_t Type = 2;  // the export destination
  double blurPaddingStrength = 10.0;  // not stored
  int32_t SubtitlesExport = 1;  // 0 track, 1 overlay, 2 hidden
  bool subtitleChoiceShown = true;  // not stored
  int32_t LosslessMode = 0;  // 0 automatic, 1 asked, 2 off; not stored
  bool LosslessExport = false;
};
