// The part of the export configuration that a queued export reads: where
// the output goes (by destination type), whether to try a lossless copy,
// what an upload destination sends to its service, and what a disc
// destination burns. The export dialogs fill it; the job carries a copy.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "export/front/ImageSequenceSink.h"

// Destination types ("Type").
enum : int32_t {
  kDestVideoDvd = 0,
  kDestDataDvd = 1,
  kDestFile = 2,
  kDestPortable = 3,
  kDestImageSequence = 4,
  kDestYouTube = 5,
  kDestStereo = 6,
  kDestDiscOther = 7,
  kDestRefused8 = 8,
  kDestFlickr = 9,
  kDestVideoBluray = 10,
  kDestDataBluray = 11,
  kDestDropbox = 12,
  kDestGoogleDrive = 13,
  kDestUploadNoService = 14,
  kDestVimeo = 15,
  kDestOneDrive = 16,
  kDestRefused17 = 17,
  kDestSpherical = 18,
};

struct LYouTubeUpload {
  char16_t title[260] = {};
  LStringW description;
  char16_t categoryId[260] = {};
  char16_t keywords[260] = {};
  int32_t privacy = 0;
  bool spherical = false;      // the 360-degree flag of the file
  uint8_t stereoLayout = 0;
};

struct LVimeoUpload {
  char16_t title[260] = {};
  LStringW description;
  int32_t privacy = 0;
  char16_t extra[260] = {};
};

struct LFlickrUpload {
  char16_t title[260] = {};
  char16_t description[260] = {};
  char16_t tags[260] = {};
  int32_t safety = 0;
  bool isPublic = false, isFriend = false, isFamily = false, isHidden = false;
  char16_t userId[260] = {};
};

struct LExportDestination {
  int32_t type = kDestFile;
  int32_t losslessMode = 0;  // 0 automatic, 1 asked for by the user
  // Output paths by destination.
  char16_t filePath[260] = {};        // 2
  char16_t portablePath[260] = {};    // 3
  char16_t imageFolder[260] = {};     // 4
  char16_t stereoPath[260] = {};      // 6
  char16_t sphericalPath[260] = {};   // 18
  char16_t uploadPath[260] = {};      // every upload destination
  char16_t savedCopyPath[260] = {};   // where a failed upload's file is kept
  bool uploadDeleteFile = false;
  // The image sequence destination.
  LImageSequenceOptions imageOptions;
  bool exportSound = false;
  bool keepFolder = false;
  // Upload destinations.
  LYouTubeUpload youTube;
  LVimeoUpload vimeo;
  LFlickrUpload flickr;
  char16_t dropboxName[260] = {};
  char16_t googleDriveName[260] = {};
  char16_t oneDriveName[260] = {};
  // Disc destinations.
  int32_t discDrive = 0;  // 255: write a disc image file
  char16_t discName[260] = {};
  char16_t discImagePath[260] = {};
  bool discAutoBitrate = true;
};

// The output path of the destination: its file or folder, the upload file
// for upload destinations, null for the disc and other types.
const char16_t* DestinationOutputPath(const LExportDestination& destination);
