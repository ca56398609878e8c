// LContainerReader: the packet-level interface of every demultiplexer. One
// reader serves one selected video stream or one selected audio stream
// (some serve both); decoders, frame sources, lossless export and media
// information reach a container only through it. A reader opens in its
// constructor, reports the outcome through IsFailed and is used by one
// thread at a time.
#pragma once

#include <cstdint>

#include "media/containers/CodecKinds.h"
#include "media/containers/MediaPacket.h"

class LContainerReader {
 public:
  LContainerReader() = default;
  LContainerReader(const LContainerReader&) = delete;
  LContainerReader& operator=(const LContainerReader&) = delete;
  // Readers close their files and free their tables; the base frees the
  // codec private data.
  virtual ~LContainerReader();

  // The next packet of the selected stream; false at the end or on error.
  virtual bool ReadPacket(LMediaPacket& packet) = 0;
  // The next ReadPacket returns the key frame at or before the time.
  virtual bool Seek(int64_t timeMs) = 0;
  // As Seek, but the following key frame when it lies within margin after
  // the time.
  virtual bool SeekWithMargin(int64_t timeMs, int64_t marginMs) { return false; }

  // What a reader without the stream asked about answers.
  virtual int32_t GetVideoStreamId() { return -1; }
  virtual int32_t GetAudioStreamId() { return -1; }
  virtual int32_t GetVideoCodec() { return kVideoCodecUnknown; }
  // Width, height and pixel aspect; the outputs stay untouched without video.
  virtual void GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) {}
  virtual double GetFrameRate() { return 0.0; }
  virtual int64_t GetDurationMs() { return 0; }
  // Clockwise display rotation in degrees, 0 to 359.
  virtual int32_t GetRotation() { return 0; }
  // The next key frame after the read position: kNoNextKeyFrame when there
  // is none, kNextKeyFrameUnknown when the reader cannot tell.
  virtual int64_t GetNextKeyFrameMs() { return kNextKeyFrameUnknown; }
  // Audio length in samples at the sample rate.
  virtual int64_t GetAudioLength() { return 0; }
  // Samples (packets) of the selected stream.
  virtual int64_t GetSampleCount() { return 0; }
  virtual uint32_t GetBitRate() { return 0; }
  virtual int32_t GetSampleRate() { return 0; }
  virtual uint8_t GetChannels() { return 0; }
  virtual bool SeekAudioSample(int64_t sample) { return false; }
  virtual int32_t GetAudioCodec() { return kAudioCodecUnknown; }
  virtual const uint8_t* GetAudioCodecData() { return nullptr; }
  virtual uint64_t GetAudioCodecDataSize() { return 0; }
  // Opening failed or no stream to serve was found.
  virtual bool IsFailed() { return failed_; }

  static constexpr int64_t kNoNextKeyFrame = 2147483647;
  static constexpr int64_t kNextKeyFrameUnknown = -1;

  // Codec private data of the video stream ("avcC", "hvcC" payloads and the
  // like), copied; a null pointer or a length of 0 keeps what is held. When
  // the copy cannot be allocated the reader holds none.
  void SetCodecPrivateData(const uint8_t* data, uint64_t length);
  const uint8_t* GetCodecPrivateData() const { return codecPrivateData_; }
  uint64_t GetCodecPrivateDataSize() const { return codecPrivateDataSize_; }

 protected:
  bool failed_ = false;

 private:
  uint8_t* codecPrivateData_ = nullptr;
  uint64_t codecPrivateDataSize_ = 0;
};
