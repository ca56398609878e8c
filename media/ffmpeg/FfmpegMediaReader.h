// LFFmpegMediaReader: one media file opened through FFmpeg, for the files
// the system's own demultiplexers and the platform readers do not take:
// opening, the video decoder set up with its output format, and the stream
// properties (duration, frame rate, sample aspect, rotation). Reference
// counted, as its frame and audio views will hold it.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/ByteBuffer.h"
#include "base/Rational.h"
#include "frame/VideoFormat.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;

// Largest picture side and size the reader sizes buffers for; a stream
// claiming more is refused rather than trusted.
inline constexpr int32_t kFfmpegMaxSide = 16384;
inline constexpr uint64_t kFfmpegMaxPictureBytes = 1ull << 30;

// A video stream's parameters as plain data (no pointers into the
// library), enough for a writer to rebuild the stream for a lossless copy.
struct LStreamHeaders {
  int32_t codecType = -1;
  int32_t codecId = 0;
  uint32_t codecTag = 0;
  int32_t format = -1;  // FFmpeg pixel format
  int64_t bitRate = 0;
  int32_t width = 0;
  int32_t height = 0;
  LRational sampleAspect = {0, 1};
  LRational timeBase = {0, 1};
  LRational frameRate = {0, 1};
  int32_t profile = 0;
  int32_t level = 0;
  LByteBuffer extradata;  // used bytes: the codec's extradata
};

class LFFmpegMediaReader {
 public:
  LFFmpegMediaReader();
  LFFmpegMediaReader(const LFFmpegMediaReader&) = delete;
  LFFmpegMediaReader& operator=(const LFFmpegMediaReader&) = delete;

  void AddRef() { references_.fetch_add(1); }
  // Deletes the reader at zero.
  void Release();

  // Opens the file; false when one is open already, the path is refused
  // (IsFfmpegCandidateFile) or FFmpeg cannot read it. Only local files open.
  virtual bool Open(const char16_t* path);

  // Sets up the best video stream's decoder and the output format. False
  // when there is no usable video (no stream, no decoder, unknown size, a
  // size past the caps).
  bool OpenVideo();

  // The video stream's parameters and extradata; false without an opened
  // video stream.
  bool CopyStreamHeaders(LStreamHeaders& headers) const;

  // The codec id of the best video stream, 0 when there is none.
  int32_t GetVideoCodecId() const;

  AVFormatContext* FormatContext() const { return format_; }
  int32_t VideoStreamIndex() const { return videoStream_; }
  // Output pixel format, size, pixel aspect and frame rate after OpenVideo.
  const LVideoFormat& OutputFormat() const { return output_; }
  // True when decoded pictures go through the scaler (a pixel format
  // without an exact match, or raw video).
  bool ConvertsPictures() const { return scaler_ != nullptr; }
  // Microseconds added to stream times: minus the container's start.
  int64_t VideoTimeOffset() const { return videoTimeOffset_; }

 protected:
  virtual ~LFFmpegMediaReader();
  // For readers that open the format context their own way: takes it over
  // (it is closed with the reader), and closes it early for readers whose
  // input must outlive it.
  void AdoptFormat(AVFormatContext* format) { format_ = format; }
  void CloseFormat();

 private:
  // SWF files: the container duration from the header's rate and frame count.
  void ApplySwfTiming(const char16_t* path);

  std::atomic<int32_t> references_{1};
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  int32_t videoStream_ = -1;
  int32_t sourcePixelFormat_ = -1;
  int32_t scalerSourceFormat_ = -1;
  AVFrame* decodeFrames_[2] = {nullptr, nullptr};
  AVFrame* convertFrame_ = nullptr;
  uint8_t* convertBuffer_ = nullptr;  // CheckedMalloc'd
  void* scaler_ = nullptr;
  LVideoFormat output_;
  int64_t videoTimeOffset_ = 0;
};

// Whether FFmpeg may see the file: ".wpp", ".jp2" and ".tif" never; ".ram"
// only when it is RealMedia (".R" or ".r" first), not a text playlist;
// ".avi" unless its video handler is TechSmith's "TSCC".
bool IsFfmpegCandidateFile(const char16_t* path);

// Stream properties of a format context's stream; see the reader.
int64_t GetStreamDurationMs(AVFormatContext* format, int32_t stream);
double GetStreamFrameRate(AVFormatContext* format, int32_t stream, const AVCodecContext* decoder);
LRational GetStreamSampleAspect(AVFormatContext* format, int32_t stream, const AVCodecContext* decoder);
// The clockwise turn the display matrix asks for: 90, 180 or 270; 0 for
// none or any other angle.
int32_t GetStreamRotation(AVFormatContext* format, int32_t stream);
