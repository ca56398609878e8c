// LImageSequenceClip: a sequence of picture files named by an image list
// file (clip type 13): its frame rate and image count, its size measured
// over the pictures, and its frames from the list.
#pragma once

#include "base/containers/Array.h"
#include "project/clips/FileClip.h"

class LProgressSink;

class LImageSequenceClip : public LFileClip {
 public:
  LImageSequenceClip() : LFileClip(kClipImageSequence) {}
  LImageSequenceClip(const LImageSequenceClip& other) = default;

  LClip* Clone() const override;
  // True when a listed picture is of a slowly decoded still format.
  bool NeedsDecodeCache(const LProject* project) const override;
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;
  // The stored size, else the largest width and height of the pictures.
  void GetDimensions(int32_t* w, int32_t* h) override;
  int32_t GetFrameRate(double* rate, double* scale) const override;
  void GetInfoName(int32_t index, LStringW* name) const override;
  void GetInfoValue(int32_t index, LStringW* value) const override;

  // Measures the pictures from their headers when the size is unknown: 0
  // done, 1 cancelled, 2 the list could not be read.
  int32_t MeasureImages(LProgressSink& sink);
  // Appends the full path of every listed picture not yet in files; 0, 1
  // or 2 as above.
  int32_t CollectFiles(LArray<LStringW>& files, LProgressSink& sink) const;

  double frameRate = 30.0;
  uint64_t imageCount = 0;
};
