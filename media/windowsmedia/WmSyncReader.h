// The Windows Media role of this platform: a synchronous reader over
// libavformat's ASF demultiplexer and libavcodec's decoders (WMV, WMA and
// whatever else an ASF file carries). Outputs are the file's video and
// audio streams; each offers its decoded form as a media type, and
// GetNextSample hands out decoded samples in counted buffers that keep the
// decoder's own picture alive, so that video is never copied.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/directshow/MediaType.h"

// Results of the reader's calls.
enum : int32_t {
  kWmOk = 0,
  kWmNoMoreSamples = 1,
  kWmFailed = 2,
  kWmVideoCodecNotInstalled = 3,
  kWmAudioCodecNotInstalled = 4,
  kWmProtectedContent = 5,
};

// One decoded sample: a picture's planes (three plane addresses and
// strides; packed formats use the first) or a block of interleaved audio
// bytes. Counted; the last release frees the decoder's buffer.
class LWmBuffer {
 public:
  void AddRef() { count_.fetch_add(1); }
  void Release();

  uint8_t* planes[3] = {};
  int64_t strides[3] = {};
  uint64_t length = 0;  // bytes the planes hold (all rows)

 private:
  friend class LWmSyncReader;
  LWmBuffer() = default;
  ~LWmBuffer();
  std::atomic<int32_t> count_{1};
  void* frame_ = nullptr;  // the decoded picture, or null
  uint8_t* bytes_ = nullptr;
};

struct LWmSample {
  LWmBuffer* buffer = nullptr;  // one reference, the caller's
  int64_t time = 0;             // 100-ns units
  int64_t duration = 0;
};

class LWmSyncReader {
 public:
  ~LWmSyncReader();
  LWmSyncReader(const LWmSyncReader&) = delete;
  LWmSyncReader& operator=(const LWmSyncReader&) = delete;

  // Opens an ASF file; a result other than kWmOk leaves *reader null.
  static int32_t Open(const char16_t* path, LWmSyncReader** reader);

  int32_t GetOutputCount() const;
  LMediaMajor GetOutputMajor(int32_t output) const;
  // The stream number samples are asked for by (1-based, as in ASF).
  uint16_t GetStreamNumber(int32_t output) const;
  // The number of output formats; the decoder is opened here, and a
  // missing one answers with its codec-not-installed result.
  int32_t GetOutputFormatCount(int32_t output, int32_t* count);
  bool GetOutputFormat(int32_t output, int32_t index, LMediaType* type) const;
  bool GetOutputProps(int32_t output, LMediaType* type) const;
  // Only the formats offered are taken.
  int32_t SetOutputProps(int32_t output, const LMediaType& type);

  // Header attributes: the file's duration (100-ns) and a stream's
  // picture aspect; false when the file does not say.
  bool GetDuration(int64_t* duration) const;
  bool GetAspectRatio(uint16_t stream, int32_t* x, int32_t* y) const;

  // Samples from start on (100-ns units; duration 0: to the end), for every
  // output; video samples before the one covering start are decoded and
  // dropped.
  int32_t SetRange(int64_t start, int64_t duration);
  int32_t GetNextSample(uint16_t stream, LWmSample* sample);

 private:
  struct LState;
  LWmSyncReader();
  std::unique_ptr<LState> state_;
};
