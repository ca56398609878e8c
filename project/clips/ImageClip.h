// LImageClip: a still picture file (clip type 2): whether its format is
// decoded once into the video cache, its size from the file's header, its
// frames, and the record with older picture settings turned into effects.
#pragma once

#include "project/clips/FileClip.h"

class LImageClip : public LFileClip {
 public:
  LImageClip() : LFileClip(kClipImage) {}
  LImageClip(const LImageClip& other) = default;

  LClip* Clone() const override;
  // True for the still formats that decode slowly (TIFF, HEIF, ...).
  bool NeedsDecodeCache(const LProject* project) const override;
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;
  // The stereo keys of a 3D picture.
  void AppendOwnKeys(LStringA* text) const override;
  // Stereo keys; older records' flips, rotation and aspect settings become
  // effects at the head of the chain.
  void ReadParams(const LParamMap& map) override;
  // Read from the file's header once, then kept.
  void GetDimensions(int32_t* width, int32_t* height) override;
};

// Whether the extension (with its dot, any case) is one of the slowly
// decoded still formats kept in the video cache.
bool IsCachedStillExtension(const char16_t* extension);
// The stereo mode a file's frames are asked in: -1 (none) unless the
// layout is stereoscopic or the output is; layouts 6 and 7 keep their own
// when the settings pass such layouts through.
int32_t ChooseStereoMode(int32_t stereoFormat, const LRenderSettings& settings);
// Older records: rotation and flips become a Rotate effect, stretch or crop
// aspect settings an aspect effect, each put first in the chain.
void ConvertLegacyPictureKeys(LClip& clip, const LParamMap& map);
