// LEncoderBundle: one export output file tied to the writer (multiplexer)
// chosen for the export settings and to the video and audio encoders that
// feed it, handing out an LFrameSink for the video and an LAudioSink for the
// audio. The writers and encoders belong to the export pipeline, which
// registers them through LBundleBackend; this file holds the choices the
// bundle makes among them and its life cycle.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/media/AudioSink.h"
#include "base/containers/CountingRef.h"
#include "frame/FrameSink.h"
#include "frame/VideoFormat.h"
#include "frame/VideoFrame.h"

class LByteStream;
class LPlatformAtomicFile;

constexpr int32_t MakeCodecTag(char a, char b, char c, char d) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a)) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24));
}

// Codec ids of the export settings' encoder parameters.
enum : int32_t {
  kVideoCodecMpeg2 = 2,
  kVideoCodecMpeg4 = 13,
  kVideoCodecH264 = 28,
  kVideoCodecTheora = 141,
  kVideoCodecVp8 = 169,
  kVideoCodecAv1 = MakeCodecTag('A', 'V', '0', '1'),
  kVideoCodecH265 = MakeCodecTag('H', '2', '6', '5'),
  kAudioCodecBluRayPcm = 65560,
  kAudioCodecMp3 = 86017,
  kAudioCodecAac = 86018,
  kAudioCodecAc3 = 86019,
  kAudioCodecVorbis = 86021,
  kAudioCodecWma2 = 86024,
};

// What the bundle reads of the export settings (the encoder parameters of
// LExportSettings::GetCodecParams and the values that pick a writer or an
// encoder), filled in by the export pipeline.
struct LBundleSettings {
  bool usable = false;          // the settings describe a usable encoder
  int32_t outputType = 0;
  int32_t videoCodec = 0;
  int32_t audioCodec = 0;
  int32_t sampleRate = 0;       // below 1: the rate the audio comes at
  int32_t channels = 0;         // 0: the channels the audio comes with
  int32_t maxChannels = 0;      // the codec's limit; 0 for none
  bool qualityBitrate = false;  // quality-index bit rates rather than a fixed one
  int32_t qualityIndex = 0;     // 0 to 4
  int32_t audioBitrate = 0;     // kbit/s for two channels
  bool plainWriter = false;     // output type 0 asks for the plain writer
  bool discFlag = false;        // output type 13: Blu-ray rather than DVD
  int32_t writerValue = 0;      // sets the own MP4 writers' parameter when not 0
  int32_t windowsMediaVideo = 0;  // 1: kind 1 encodes video through Windows Media
};

enum class LBundleWriterType : int32_t {
  kNone,
  kType0,          // the plain writer of output type 0
  kType13,         // disc streams
  kOwnMp4Type15,   // the own writer of output types 15 and 17
  kOwnMp4Type4,
  kOwnMp4Type5,
  kFFmpegMux,      // the FFmpeg multiplexer
  kProgramStream,  // MPEG program stream (VOB)
};

struct LBundleWriterChoice {
  int32_t kind = -1;  // 0 to 3; -1 no writer
  LBundleWriterType writer = LBundleWriterType::kNone;
  int32_t parameter = 0;  // the own MP4 writers of types 4 and 5: 36 × v + 2000 when v is not 0
};

// The writer for the settings, tested in the documented order.
LBundleWriterChoice ChooseBundleWriter(const LBundleSettings& settings);

struct LBundleAudioParams {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t bitrate = 0;  // kbit/s for all channels
};

// The audio encoder's rate, channels and bit rate for audio that comes at
// callerRate with callerChannels: AAC takes the channel counts and rates it
// knows and its bit rate is capped at channels × 4.5 × rate / 1000.
LBundleAudioParams ChooseBundleAudioParams(const LBundleSettings& settings, int32_t callerRate,
                                           int32_t callerChannels);

// Encoder threads: 1 unless threads are allowed; then the processors, or
// half of them (at least 1) for frames of more than 8294399 pixels (UHD
// 3840 × 2160 included).
int32_t BundleEncoderThreads(bool allowThreads, uint32_t processors, int32_t width, int32_t height);

// One encoded packet on its way to the writer.
struct LEncodedPacket {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  int64_t pts = 0;
  int64_t dts = 0;
  bool keyFrame = false;
};

class LBundleWriter {
 public:
  virtual ~LBundleWriter() = default;
  // Serialises what reaches the file: the sinks may be fed from two threads.
  virtual bool WritePacket(int32_t stream, const LEncodedPacket& packet) = 0;
  virtual void SetCodecData(const uint8_t* data, uint64_t size) {}
  // Own MP4 writers store it; the FFmpeg multiplexer writes a positive value
  // as the stream's "rotate" metadata.
  virtual void SetRotation(int32_t degrees) {}
  // Completes the file before the bundle renames it into place; false when
  // anything could not be written, and the file is then abandoned.
  virtual bool Complete() { return true; }
};

class LBundleVideoEncoder {
 public:
  virtual ~LBundleVideoEncoder() = default;
  // The stream index in the writer (0 or more), -2 when the encoder program
  // is missing, another negative value on other failures.
  virtual int32_t Setup(LBundleWriter* writer, const LVideoFormat& format, int32_t threads) = 0;
  virtual bool Encode(const LVideoFrame& frame) = 0;
  // Tells the encoder to finish; true when the owner must then wait for it.
  virtual bool Finish() = 0;
  // The wait through the encoder's time-out watcher.
  virtual void WaitUntilFinished() {}
};

class LBundleAudioEncoder {
 public:
  virtual ~LBundleAudioEncoder() = default;
  // The stream index in the writer, or a negative value on failure.
  virtual int32_t Setup(LBundleWriter* writer, int32_t sampleRate, int32_t channels, int32_t bitrate) = 0;
  virtual void Encode(const float* samples, int64_t frames) = 0;
  virtual void Finish() = 0;
  // The packets still held after Finish, one per call; false when none is left.
  virtual bool NextPacket(LEncodedPacket* packet) = 0;
};

enum class LBundleVideoEncoderType { kOwn, kWindowsMedia, kEncoderProgram };
enum class LBundleAudioEncoderType { kOwn, kWindowsMediaAudio2, kWindowsMediaAudio9, kAacProgram, kFFmpegAc3, kLinearPcm };

// The export pipeline's writers and encoders. The bundle owns what they
// return (null: not available).
class LBundleBackend {
 public:
  virtual LBundleWriter* CreateWriter(const LBundleWriterChoice& choice, const LBundleSettings& settings,
                                      LByteStream* output) = 0;
  virtual LBundleVideoEncoder* CreateVideoEncoder(int32_t kind, LBundleVideoEncoderType type,
                                                  const LBundleSettings& settings) = 0;
  virtual LBundleAudioEncoder* CreateAudioEncoder(int32_t kind, LBundleAudioEncoderType type,
                                                  const LBundleSettings& settings) = 0;

 protected:
  ~LBundleBackend() = default;
};

// Registered by the export pipeline when it starts (tests register a double).
void SetEncoderBundleBackend(LBundleBackend* backend);

// Encoders set up and not yet torn down, over all bundles.
int32_t GetActiveEncoderCount();

class LEncoderBundle {
 public:
  // Copies the settings, opens the output and creates the chosen writer. The
  // output is written beside the path and renamed over it only when the
  // bundle finishes with a writer, so an existing file is never left half
  // replaced. Without an output or a writer both sinks are placeholders.
  LEncoderBundle(const LBundleSettings& settings, bool allowThreads, const char16_t* outputPath);
  // Finishes the video encoder (waiting when it asks), drains the audio
  // encoder's last packets into the writer, deletes the writer and completes
  // the file.
  ~LEncoderBundle();
  LEncoderBundle(const LEncoderBundle&) = delete;
  LEncoderBundle& operator=(const LEncoderBundle&) = delete;

  int32_t WriterKind() const { return choice.kind; }
  // Codec set-up data for a kind-1 writer.
  void SetCodecData(const uint8_t* data, uint64_t size);
  void SetRotation(int32_t degrees);

  std::atomic<int32_t> refCount{0};

 private:
  friend void CreateVideoSink(LFrameSinkRef* out, const LCountingRef<LEncoderBundle>& bundle,
                              const LVideoFormat& format);
  friend void CreateAudioSink(LAudioSinkRef* out, const LCountingRef<LEncoderBundle>& bundle, int32_t rate,
                              int32_t channels);
  friend class LBundleVideoSink;
  friend class LBundleAudioSink;

  LBundleSettings settings;
  bool allowThreads = false;
  LBundleWriterChoice choice;
  int32_t threadCount = 1;
  LPlatformAtomicFile* output = nullptr;
  LByteStream* outputStream = nullptr;
  LBundleWriter* writer = nullptr;
  LBundleVideoEncoder* videoEncoder = nullptr;
  LBundleAudioEncoder* audioEncoder = nullptr;
  int32_t videoStream = -1;
  int32_t audioStream = -1;
};

void AddReference(LEncoderBundle* bundle);
void ReleaseReference(LEncoderBundle* bundle);
using LEncoderBundleRef = LCountingRef<LEncoderBundle>;

// The bundle's new handle (empty when memory runs out).
void CreateEncoderBundle(LEncoderBundleRef* out, const LBundleSettings& settings, bool allowThreads,
                         const char16_t* outputPath);
// A frame sink that encodes into the bundle's writer and holds a reference to
// the bundle; a null frame sink of kind 2 without a writer or when the
// encoder fails, of kind 9 when its encoder program is missing.
void CreateVideoSink(LFrameSinkRef* out, const LEncoderBundleRef& bundle, const LVideoFormat& format);
// An audio sink at the encoder's rate and channels (0 channels: 1 and the
// failed flag) that encodes into the writer and holds a reference to the
// bundle; a discarding sink without a writer or when the encoder fails.
void CreateAudioSink(LAudioSinkRef* out, const LEncoderBundleRef& bundle, int32_t rate, int32_t channels);
