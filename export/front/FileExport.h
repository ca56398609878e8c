// ExportToFile: one export context turned into a file (or a folder of
// numbered images) on disk: the path checked, the writers opened, the frame
// loop run, and whatever the run made removed again when it did not finish.
#pragma once

#include <cstdint>

#include "audio/ExportTarget.h"
#include "base/threads/ProgressSink.h"
#include "export/front/ImageSequenceSink.h"
#include "export/settings/ExportSettings.h"

// Destinations: 2, 3, 6 and 18 are files; 4 an image sequence folder; 5 a
// file for upload. 7, 8, 10, 11, 14 and 17 have no output path here.
enum : int32_t {
  kDestinationComputer = 2,
  kDestinationImageSequence = 4,
  kDestinationYouTube = 5,
  kDestinationSpherical = 18,
};

struct LExportContext {
  int32_t destination = kDestinationComputer;
  char16_t outputPath[260] = {};  // the file, or the image sequence folder
  LFrameSourcePtr videoSource;
  LAudioSourceRef audioSource;  // empty: no audio
  int32_t timeLimitMs = 0;
  bool exportMode = true;  // frame reads wait without a time-out
  LExportSettings settings;
  // The image sequence destination.
  LImageSequenceOptions imageOptions;
  bool exportSound = false;  // also write "sound.wav" into the folder
  bool keepFolder = false;   // the folder existed before and is the user's
  char16_t imagePattern[260] = {};  // written back: the names' pattern
  // The YouTube destination's 360-degree flag and stereo layout.
  bool youTube360 = false;
  uint8_t youTubeStereoLayout = 0;
  // Filled by the export.
  char16_t errorText[260] = {};
  uint8_t writerFailureKind = 0;
};

// The folder part of a path: everything before the last '/' or '\' ("/" for
// a path whose only separator leads; empty without a separator).
void GetOutputFolder(const char16_t* path, char16_t* folder);

// 0 done, 1 cancelled, 2 failed (the context's error text says why, or is
// empty when the frame loop showed its own message).
int32_t ExportToFile(LProgressSink& progress, LExportContext& context);
