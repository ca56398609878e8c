// LMfSourceReader: the container reader for files the Media Foundation
// role opens. Packets come out undecoded for the decoders; beside it the
// audio stream listing and the extensions the role is offered.
#pragma once

#include <cstdint>

#include "base/math/Rational.h"
#include "media/containers/ContainerReader.h"
#include "media/mediafoundation/MfAudioDecoder.h"

class LMfMediaBuffer;
class LMfSample;
class LMfSourceReaderRole;
class LMfMediaType;
struct LAudioStreamInfo;

// Reader states.
enum LMfReaderState : int32_t {
  kMfReaderReady = 0,
  kMfReaderNotOpened = 2,
  kMfReaderUnsupportedCodec = 5,
  kMfReaderProtected = 6,
  kMfReaderNoMediaType = 18,
};

class LMfSourceReader final : public LContainerReader {
 public:
  // stream: kMfFirstVideoStream, kMfFirstAudioStream, kMfAllStreams or an
  // audio stream index.
  LMfSourceReader(const char16_t* path, int32_t stream);
  ~LMfSourceReader() override;

  bool ReadPacket(LMediaPacket& packet) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t marginMs) override;
  int32_t GetVideoStreamId() override { return -4; }
  int32_t GetAudioStreamId() override { return -3; }
  int32_t GetVideoCodec() override { return videoCodec_; }
  void GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) override;
  double GetFrameRate() override { return frameRate_; }
  int64_t GetDurationMs() override { return durationMs_; }
  int32_t GetRotation() override { return rotation_; }
  int64_t GetNextKeyFrameMs() override { return -1; }
  int64_t GetAudioLength() override { return audioLength_; }
  int64_t GetSampleCount() override { return 0; }
  uint32_t GetBitRate() override { return 0; }
  int32_t GetSampleRate() override { return sampleRate_; }
  uint8_t GetChannels() override { return channels_; }
  bool SeekAudioSample(int64_t sample) override;
  int32_t GetAudioCodec() override { return audioCodec_; }
  const uint8_t* GetAudioCodecData() override { return audioData_; }
  uint64_t GetAudioCodecDataSize() override { return audioDataSize_; }
  bool IsFailed() override { return state_ != kMfReaderReady; }

  int32_t State() const { return state_; }
  int64_t GetBitsPerSample() const { return bitsPerSample_; }
  int32_t GetH264Profile() const { return profile_; }
  int32_t GetH264Level() const { return level_; }
  const LMfWaveFormat& WaveFormat() const { return wave_; }

  // The longest the duration scan of a source without a duration may take,
  // in ms (tests shorten it); past it the duration stays unknown (0).
  static void SetDurationScanLimitForTesting(uint32_t ms);

 private:
  bool ReadVideoType();
  bool ReadAudioType(int32_t stream);
  void FixDvAudioRate(const char16_t* path);
  int64_t Duration();
  void ReleaseCurrent();
  bool SetPosition(int64_t hundredNs);
  void ArmHeader();

  LMfSourceReaderRole* reader_ = nullptr;
  LMfMediaBuffer* buffer_ = nullptr;  // locked while current
  LMfSample* sample_ = nullptr;
  int32_t stream_;
  int32_t state_ = kMfReaderNotOpened;
  int32_t videoCodec_ = kVideoCodecUnknown;
  int32_t audioCodec_ = kAudioCodecUnknown;
  uint8_t* audioData_ = nullptr;
  uint64_t audioDataSize_ = 0;
  int32_t sampleRate_ = 44100;
  uint8_t channels_ = 1;
  int64_t bitsPerSample_ = 16;
  int32_t rotation_ = 0;
  int32_t profile_ = 0;
  int32_t level_ = 0;
  uint8_t* header_ = nullptr;
  uint64_t headerSize_ = 0;
  bool prependHeader_ = false;
  double frameRate_ = 30.0;
  int32_t pictureWidth_ = 0;  // from the video type
  int32_t pictureHeight_ = 0;
  LRational aspect_ = {1, 1};
  int64_t lastPosition_ = 0;
  int64_t lastDuration_ = 0;
  LMfWaveFormat wave_;
  int64_t durationMs_ = 0;
  int64_t audioLength_ = 0;
};

// Appends one node per audio stream of the file; true when the walk reached
// the end of the streams.
bool ListMfAudioStreams(const char16_t* path, LAudioStreamInfo*& list);
// The extensions (dot included, exact letter case) offered to the role.
bool IsMediaFoundationExtension(const char16_t* extension);
