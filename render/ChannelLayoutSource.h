// LChannelLayoutSource: remixes an audio stream from one speaker layout to
// another through libswresample (the export brings its sound to the
// container's layout this way), and the layout table by index.
#pragma once

#include <cstdint>

#include "base/media/AudioFilterSource.h"

struct SwrContext;

// Speaker layouts 0 to 26 as channel masks; 0 for any other index.
uint64_t GetChannelLayoutMask(int32_t index);
// The index of a mask, or -1.
int32_t GetChannelLayoutIndex(uint64_t mask);

class LChannelLayoutSource : public LAudioFilterSource {
 public:
  // Inactive when either layout is unknown, when the source's channel count
  // is not the from-layout's, or when the converter cannot be set up.
  LChannelLayoutSource(const LAudioSourceRef& source, int32_t fromLayout, int32_t toLayout);
  ~LChannelLayoutSource() override;
  // Converts in chunks of the work buffer; an inactive converter gives
  // silence.
  void Read(float* buffer, int64_t frames) override;

  bool IsActive() const { return active_; }
  int32_t InputChannels() const { return inChannels_; }
  int32_t OutputChannels() const { return outChannels_; }

 private:
  static constexpr int64_t kChunkFrames = 8192;
  int32_t inChannels_ = 0;
  int32_t outChannels_ = 0;
  SwrContext* context_ = nullptr;
  float* work_ = nullptr;  // kChunkFrames frames of the input
  float* converted_ = nullptr;  // kChunkFrames frames of the output
  bool active_ = false;
};

// The source unchanged when it is null or unusable; a converter otherwise
// (the shared silent source when it cannot be made).
LAudioSourceRef CreateChannelLayoutSource(const LAudioSourceRef& source, int32_t fromLayout, int32_t toLayout);
