// LVideoClip: a video file in a media bin (clip type 3): its picture size
// and frame rates, probed from the file once, its frames, and its sound,
// which is the linked audio clip's.
#pragma once

#include "project/clips/FileClip.h"

class LFrameSource;
struct LContainerVideoFormat;

class LVideoClip : public LFileClip {
 public:
  LVideoClip() : LFileClip(kClipVideo) {}
  LVideoClip(const LVideoClip& other) = default;

  LClip* Clone() const override;
  bool NeedsDecodeCache(const LProject* project) const override { return true; }
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;
  // The linked audio clip's sound; silence when there is none.
  LAudioSourceRef CreateAudioSource(LProject* project) override;
  // The linked clip and the stereo keys.
  void AppendOwnKeys(LStringA* text) const override;
  // The length stays (it comes from the file); "hlinked", stereo keys,
  // animated PNGs never indexed, older picture keys as effects.
  void ReadParams(const LParamMap& map) override;
  // Probed from the file while unknown.
  void GetDimensions(int32_t* w, int32_t* h) override;
  int32_t GetFrameRate(double* rate, double* scale) const override;

  // The size and rates of an opened frame source (nothing for the null one).
  void SetFormatFromSource(LFrameSource& source);
  // The size and rate the file's container reports.
  void ProbeFormat();
  void ReadFormatFromContainer(const LContainerVideoFormat& format);

  bool indexed = false;
  bool formatKnown = false;
  double frameRate = 0.0;
  double secondFrameRate = 0.0;
};
