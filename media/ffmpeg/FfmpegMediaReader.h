// LFFmpegMediaReader: one media file opened through FFmpeg, for the files
// the system's own demultiplexers and the platform readers do not take:
// opening, the video decoder set up with its output format, and the stream
// properties (duration, frame rate, sample aspect, rotation). Reference
// counted, as its frame and audio views will hold it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/bytes/ByteBuffer.h"
#include "base/math/Rational.h"
#include "frame/VideoFormat.h"
#include "media/ffmpeg/FfmpegDeinterlacer.h"
#include "media/ffmpeg/FfmpegPacketQueue.h"
#include "media/ffmpeg/SampleRing.h"

class LAudioSource;
struct LVideoFrame;
struct SwrContext;

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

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

  // ---- video delivery (FfmpegVideoDelivery.cpp) ----
  // The next frame in presentation order, its time in ms from the start.
  // After Seek(ms) the first frame is the one showing at ms (the last at or
  // before it), then the one after. The frame holds its own reference to the
  // decoded picture. False at the end or on failure.
  bool ReadVideoFrame(LVideoFrame& frame);
  // Frame-exact seek; a forward seek inside the current key-frame interval
  // decodes on without a file seek. Audio resumes at the exact sample.
  bool Seek(int64_t ms);
  // Demuxer seeks made so far (for the seek policy's checks).
  int64_t FileSeekCount() const { return fileSeeks_; }
  // For a live source after a break in its bytes: packets are dropped up to
  // the next key frame, where decoding resumes.
  void SetSkipToKeyFrame() { skipToKeyFrame_ = true; }
  int64_t SkippedPackets() const { return skippedPackets_; }
  // Packets the byte caps dropped from the video and audio queues.
  int64_t DroppedPackets() { return videoQueue_.Dropped() + audioQueue_.Dropped(); }

  // ---- audio delivery (FfmpegAudioDelivery.cpp) ----
  // The audio stream for a choice (-1: the best one; else a stream id or
  // ordinal of the eligible streams), -1 when none.
  int32_t SelectAudioStream(int32_t choice, bool requireParameters);
  // Opens the stream's decoder and the sample ring; a new source holding a
  // reference to the reader, or the shared silent source on failure.
  LAudioSource* OpenAudio(int32_t choice, bool requireParameters);
  // The decoder delay dropped from the start of a video file's sound: MP3
  // 1105 frames, WMA v2 8200 samples (a sound file's is what libavcodec
  // drops). Call after OpenAudio, before the first read.
  void SetAudioStartPadding();
  // Serves all frames × channels interleaved floats asked for, silence where
  // the file has none (a video file's late start, gaps, the end).
  void ReadAudio(float* buffer, int64_t frames);
  // A file whose only pictures are cover art: its sound is counted from its
  // first decoded sample, as ffmpeg decodes it, with no start aligned to a
  // video and no gaps filled, and its seeks land on the exact sample.
  bool IsAudioOnly() const { return audioOnly_; }
  // Audio-only files: to the exact sample frame of the linear decode.
  bool SeekAudioFrame(int64_t frame);
  int32_t AudioRate() const { return audioRate_; }
  int32_t AudioChannels() const { return audioChannels_; }
  int64_t AudioLengthFrames() const;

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

  // video delivery
  bool ReadNextPacket();
  bool DecodeNextFrame();  // into decoded_, with decodedMs_
  int64_t StampFrame(AVFrame* frame);  // its time in ms, keeping the time line smooth
  bool WrapFrame(AVFrame* source, int64_t ms, LVideoFrame& frame);
  bool SeekAudioOnly(int64_t ms);
  void ResetAfterFileSeek();
  // Seeks the file at or before target (time base units) so that the first
  // video packet is a key frame presented at or before limit.
  bool SeekToKeyFrame(int64_t target, int64_t limit);
  // audio delivery
  // Decodes until the ring holds goal samples (owed silence counts), the
  // ring is nearly full or the stream ended.
  int64_t FillAudio(int64_t goal);
  AVCodecContext* CreateAudioDecoder(AVStream* stream);
  // Audio-only files: the first decoded block after a file seek placed by
  // its time; from the start again when timestamps cannot place it.
  void AlignAudioOnly(AVFrame* frame);
  void FillAudioOnlyGap(AVFrame* frame);
  bool RestartAudio();
  bool SeeksAudioByTime() const;
  // The end is found before the caller's length runs out, so the exact
  // length is known when the last block is read.
  void LookAheadToEnd();
  // The stream's length in samples from its header; -1 when it gives none.
  int64_t DeclaredAudioFrames() const;
  void AdjustAudioTimestamps(AVPacket* packet);
  bool DecodeAudio(AVPacket* packet);  // null drains; false when nothing came out
  bool StoreFrame(AVFrame* frame);
  void AlignFirstAudio(AVFrame* frame);

  std::atomic<int32_t> references_{1};
  std::recursive_mutex seekLock_;  // decoding, seeking and the ring read
  std::mutex readLock_;            // av_read_frame
  LFfmpegPacketQueue videoQueue_;
  LFfmpegPacketQueue audioQueue_;
  bool endOfFile_ = false;
  bool videoEnded_ = false;
  bool drainSent_ = false;
  int64_t fileSeeks_ = 0;
  std::atomic<bool> skipToKeyFrame_{false};
  int64_t skippedPackets_ = 0;
  // video time line (microseconds; kUnset when not known)
  int64_t lastTime_;
  int64_t expectedTime_;
  bool firstFrameChecked_ = false;
  AVFrame* decoded_ = nullptr;
  // Interlaced pictures go through yadif once one has been seen; a graph
  // that cannot run switches deinterlacing off for good.
  LFfmpegDeinterlacer deinterlacer_;
  bool deinterlaceAllowed_ = true;
  bool deinterlacerFlushed_ = false;
  int64_t decodedMs_ = 0;
  // hold mode after a seek: A shows at the target, B follows
  bool hold_ = false;
  int64_t targetMs_ = 0;
  AVFrame* heldA_ = nullptr;
  AVFrame* heldB_ = nullptr;
  int64_t heldAMs_ = 0;
  int64_t heldBMs_ = 0;
  bool haveA_ = false;
  bool haveB_ = false;
  // audio
  AVCodecContext* audio_ = nullptr;
  int32_t audioStream_ = -1;
  int32_t audioRate_ = 0;
  int32_t audioChannels_ = 0;
  SwrContext* resampler_ = nullptr;
  int32_t resamplerFormat_ = -1;
  AVFrame* audioFrame_ = nullptr;
  LDecodedSampleRing ring_;
  float* floats_ = nullptr;  // CheckedMalloc'd
  int64_t floatsCapacity_ = 0;
  int64_t audioTimeOffset_ = 0;
  int64_t framesHandedOut_ = 0;
  int64_t samplesToSkip_ = 0;
  int64_t silenceOwed_ = 0;
  int64_t seekPositionUs_ = 0;
  int64_t audioCorrection_ = 0;
  int64_t audioLast_;
  int64_t audioExpected_;
  bool firstAudioHandled_ = false;
  bool audioDecoded_ = false;
  bool audioEnded_ = false;
  bool audioDrainSent_ = false;
  bool audioOnly_ = false;
  int64_t audioOrigin_;         // time of sample 0 in samples, once decoded
  int64_t audioHead_ = 0;       // frame of the next decoded sample
  int64_t audioRead_ = 0;       // frame of the next sample handed out
  int64_t audioAlignTarget_ = -1;  // frame a file seek aims at, until placed
  bool audioAlignFailed_ = false;
  int64_t audioEndFrame_ = -1;  // exact length once the decode reached the end
  std::string url_;             // the opened file, for a decode from the start
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  int32_t videoStream_ = -1;
  int32_t sourcePixelFormat_ = -1;
  int32_t scalerSourceFormat_ = -1;
  int32_t scalerWidth_ = 0;
  int32_t scalerHeight_ = 0;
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
// A transport stream's stream lasts at least from its start to the file's
// end, in microseconds; -1 for other formats or when unknown.
int64_t TransportStreamEndUs(AVFormatContext* format, int32_t stream);
// A file of one picture read by the image demuxer (a JPEG, say): it has no
// length and shows at every time.
bool IsSinglePictureFile(AVFormatContext* format, int32_t stream);
double GetStreamFrameRate(AVFormatContext* format, int32_t stream, const AVCodecContext* decoder);
LRational GetStreamSampleAspect(AVFormatContext* format, int32_t stream, const AVCodecContext* decoder);
// The clockwise turn the display matrix asks for: 90, 180 or 270; 0 for
// none or any other angle.
int32_t GetStreamRotation(AVFormatContext* format, int32_t stream);
