// The program's media import for the project readers: a media file becomes
// a video clip (with its linked sound clip when it has sound), a sound clip
// or a still picture's clip, probed through the media readers' chain, and an
// image sequence list (".isq") an image-sequence clip; the sound is decoded
// into the audio cache, where sound clips play it from. The rest of the
// readers' services stay the project model's own. main() calls
// RegisterProgramMediaImport once, after the project model's hooks.
#pragma once

#include <cstdint>

#include "project/ModelLoadServices.h"

class LProgramLoadServices : public LModelLoadServices {
 public:
  // Refuses a missing file ("File does not exist.") and a file no reader
  // opens ("Failed to load file."), recording each as a failed clip file.
  // 0 imported, 1 cancelled, 2 failed.
  int32_t ImportMediaFile(LProgressSink& progress, LMediaImportRequest& request) override;
};

void RegisterProgramMediaImport();
