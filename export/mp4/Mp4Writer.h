// LMp4Writer and LMovWriter: the own MP4 and QuickTime writers. Samples
// stream into one "mdat" as packets arrive; their places, sizes, times and
// key flags stay in memory until Finish writes the movie box (after "mdat",
// or into space reserved at the front while it fits).
#pragma once

#include <cstdint>

#include "export/mp4/MuxWriter.h"
#include "export/mp4/OutputFile.h"
#include "export/settings/EncoderParams.h"

// One sample of a track (40 bytes).
struct LMp4Sample {
  int64_t offset = 0;
  int64_t decodeTime = 0;
  int64_t compositionOffset = 0;
  uint32_t size = 0;
  uint32_t chunk = 0;          // nonzero on the first sample of a chunk
  uint32_t chunkSamples = 1;   // on a chunk's first sample
  uint32_t key = 0;
};

struct LMp4WriterTrack {
  int32_t id = 0;
  int32_t kind = 0;  // 0 video, 1 audio
  uint8_t* codecPrivate = nullptr;
  uint32_t codecPrivateLength = 0;
  LMp4Sample* samples = nullptr;
  int32_t capacity = 0;
  int64_t duration = 0;  // track units
  int32_t chunkCount = 0;
  int32_t sampleCount = 0;
  int32_t keyCount = 0;
  int32_t flags = 0;  // bit 0: some sample has pts != dts
  uint16_t language = 0x55C4;
  uint32_t entryType = 0;
  int32_t timeBaseNum = 1;
  int32_t timeScale = 0;
  int64_t creationTime = 0;
  int32_t width = 0;
  int32_t height = 0;
  int64_t firstPts = INT64_MIN;
  int64_t nextDecodeTime = 0;
  int32_t defaultDuration = 0;
  int32_t sampleRate = 0;
  uint8_t channels = 0;
  int32_t frameSize = 0;
  int32_t bitrate = 0;  // bit/s
  char* spherical = nullptr;
  bool chunksBuilt = false;
};

class LMp4WriterBase : public LMuxWriter {
 public:
  ~LMp4WriterBase() override;
  LMp4WriterBase(const LMp4WriterBase&) = delete;
  LMp4WriterBase& operator=(const LMp4WriterBase&) = delete;

  // Stream index, or -1 when the track exists or the codec does not fit.
  int32_t Mp4AddVideoTrack(int32_t width, int32_t height, double fps);
  int32_t Mp4AddAudioTrack(int32_t sampleRate, int32_t channels);
  // The spherical-video text of the video track (copied); null clears it.
  void SetSphericalText(const char* text);

  bool Begin() override;
  bool WritePacket(const LStreamPacket& packet, int32_t stream) override;
  void SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) override;
  void SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) override;
  bool Finish() override;

  int32_t reserveSize = 0;  // header reservation; 0 none
  int32_t rotation = 0;     // 0, 90, 180 or 270
  int32_t videoStream = -1;
  int32_t audioStream = -1;
  LMp4WriterTrack tracks[2];
  // Test seam: the clock of the periodic header rewrite (seconds).
  int64_t (*secondsClock)() = nullptr;

 protected:
  LMp4WriterBase(const LExportSettings& settings, LOutputFile* output, bool quickTime);

 private:
  friend class LMp4MovieWriter;
  bool AddSample(int32_t stream, const uint8_t* data, uint64_t size, int64_t pts, int64_t dts, bool key);
  // The frame of the video rate whose time, rounded to the packet's tick
  // (tickNum / tickDen s), is t; false for a time off that grid.
  bool FrameOfPacketTime(int64_t t, int32_t tickNum, int32_t tickDen, int64_t* frame) const;
  void CaptureParameterSets(LMp4WriterTrack& track, const uint8_t* data, uint64_t size);
  void RewriteHeader();
  // The movie box into the reserved region (false, nothing written, when it
  // does not fit there) or at the current position.
  bool WriteMovie(bool reserved);
  bool failed_ = false;

  LOutputFile* output_;
  bool quickTime_;
  LEncoderParams params_;
  double frameRate_ = 0;
  int32_t trackCount_ = 0;
  int32_t frameNum_ = 1;
  int32_t frameDen_ = 1;
  int64_t creationTime_ = 0;
  int64_t audioClock_ = 0;
  uint64_t mdatPosition_ = 0;
  uint64_t reservedPosition_ = 0;
  uint64_t mdatBytes_ = 0;
  int64_t lastRewrite_ = 0;
  bool begun_ = false;
  bool finished_ = false;
  bool reservationOutgrown_ = false;
};

class LMp4Writer : public LMp4WriterBase {
 public:
  LMp4Writer(const LExportSettings& settings, LOutputFile* output) : LMp4WriterBase(settings, output, false) {}
  ~LMp4Writer() override { Finish(); }
};

class LMovWriter : public LMp4WriterBase {
 public:
  LMovWriter(const LExportSettings& settings, LOutputFile* output) : LMp4WriterBase(settings, output, true) {}
  ~LMovWriter() override { Finish(); }
};

