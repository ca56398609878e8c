// LSinkFilter: the base of our own capture-graph sink filters: the filter
// state (0 stopped, 1 paused, 2 running) and the operations its one input
// pin forwards to the filter (media-type offer and check, receiving
// samples). LSingleMediaTypeEnum offers exactly one media type.
#pragma once

#include <cstdint>

#include "base/media/StreamSample.h"

class LSingleMediaTypeEnum {
 public:
  LSingleMediaTypeEnum(const LStreamGuid& major, const LStreamGuid& subtype) : type_{major, subtype} {}
  // The type once, then false.
  bool Next(LStreamMediaType* out) {
    if (given_ || !out) return false;
    *out = type_;
    given_ = true;
    return true;
  }
  void Reset() { given_ = false; }

 private:
  LStreamMediaType type_;
  bool given_ = false;
};

class LSinkFilter {
 public:
  virtual ~LSinkFilter() = default;

  virtual int32_t Stop() {
    state_ = 0;
    return kSampleOk;
  }
  int32_t Pause() {
    state_ = 1;
    return kSampleOk;
  }
  int32_t Run() {
    state_ = 2;
    return kSampleOk;
  }
  int32_t GetState() const { return state_; }

  // The input pin's operations.
  virtual LSingleMediaTypeEnum* EnumMediaTypes() = 0;  // a new enumerator, owned by the caller
  virtual bool CheckMediaType(const LStreamMediaType* type) = 0;
  virtual int32_t Receive(const LStreamSample* sample) = 0;
  virtual int32_t ReceiveMultiple(const LStreamSample* const* samples, int64_t count, int64_t* processed) = 0;

 private:
  int32_t state_ = 0;
};
