// LMpegPsReader: the system's own demultiplexer for MPEG-1 system streams
// and MPEG-2 program streams (".mpg", ".mpeg", ".vob", ".ps"). One instance
// serves one kind of stream: in video mode whole access units of the first
// video stream, otherwise the payloads of the audio PES packets; stamps in
// 1/90000 s from the start of the stream (its first clock reference). The
// duration runs from there to the end of the last picture or sound; seeks
// use a key-frame index built on first need.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "media/containers/ContainerReader.h"
#include "media/mpegps/ProgramStreamFile.h"

struct LPsSeekEntry {
  int64_t timeMs;
  int64_t offset;
  int64_t samples;  // LPCM sample frames an audio reader delivers before the offset
  // The key frame carries its packet's stamp; otherwise the time is an
  // estimate from an earlier picture's stamp, which B-frames shown before
  // the key frame can put too early.
  bool ownStamp = true;
};

struct LPsPendingStamp {
  int64_t offset;  // in the pending bytes
  int64_t pts;
  int64_t dts;
};

// One PES packet as read: id, stamps (-1 when absent) and the payload bytes.
struct LPsPes {
  uint8_t id = 0;
  int64_t pts = -1;
  int64_t dts = -1;
  LArray<uint8_t> payload;
};

class LMpegPsReader : public LContainerReader {
 public:
  LMpegPsReader(const char16_t* path, bool videoMode);
  ~LMpegPsReader() override = default;

  bool ReadPacket(LMediaPacket& packet) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t marginMs) override { return Seek(timeMs); }
  int32_t GetVideoStreamId() override;
  int32_t GetAudioStreamId() override;
  int32_t GetVideoCodec() override { return videoCodec_; }
  void GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) override;
  double GetFrameRate() override { return frameRate_; }
  int64_t GetDurationMs() override { return durationMs_; }
  int64_t GetNextKeyFrameMs() override { return keyFrameMs_; }
  int64_t GetAudioLength() override { return audioLength_; }
  int32_t GetSampleRate() override { return sampleRate_; }
  uint8_t GetChannels() override { return channels_; }
  bool SeekAudioSample(int64_t sample) override;
  int32_t GetAudioCodec() override { return audioCodec_; }

  // Bits per sample of the audio (16 unless an LPCM header says otherwise).
  int64_t GetBitsPerSample() const { return bitsPerSample_; }
  // 90 kHz ticks of one frame: extrapolates stamps the stream leaves out.
  int64_t GetFrameDuration() const { return frameDuration_; }

  // Pending video bytes that find no end of their access unit are cut into
  // a packet of their own at this size, and reading resynchronises.
  static constexpr uint64_t kMaxAccessUnit = 16u << 20;
  // A PES of unbounded length is read in pieces of at most this size.
  static constexpr uint64_t kMaxPesPiece = 1u << 20;
  // How far the probe looks for the streams, and the duration scan reaches
  // into each end of the file.
  static constexpr uint64_t kProbeReach = 5120000;
  static constexpr uint64_t kDurationReach = 512000;

 private:
  // Headers (ProgramStreamReader.cpp)
  void Probe();
  void ProbeVideo(const uint8_t* bytes, uint64_t n);
  void MeasureH264FrameRate();
  void ScanDuration();
  // After a pack id: skips the pack header, giving its clock reference
  // (-1 when the pack has neither form).
  int64_t ReadPack();
  // Skips a packet by its 16-bit length.
  void SkipByLength();
  // After a PES id: reads the length and the header, leaving the file at the
  // payload. *payload is the payload length, UINT64_MAX when unbounded.
  bool ReadPesHeader(int64_t* pts, int64_t* dts, uint64_t* payload);
  // Reads an unbounded payload up to the next system start code (at most
  // limit bytes), leaving the file before that code.
  uint64_t ReadUnbounded(uint8_t* destination, uint64_t limit);

  // Packets (ProgramStreamPackets.cpp)
  bool ReadVideoPacket(LMediaPacket& packet);
  bool ReadAudioPacket(LMediaPacket& packet);
  // The next PES of the mode's streams into pes_; false at the end.
  bool ReadNextPes();
  // Bytes to take of an unbounded PES: a piece, or what the file still holds.
  uint64_t UnboundedPieceSize() const;
  void EmitAccessUnit(uint64_t n, LMediaPacket& packet);
  void DropPendingFront(uint64_t n);
  void BuildSeekIndex();
  // Audio mode: the stamp of the LPCM sample after the given count from the
  // stream's first (the stream's own stamps name the first whole frame in a
  // packet, not its first byte).
  int64_t LpcmStamp(int64_t samples) const;
  // Sample frames in an LPCM payload of n bytes.
  int64_t LpcmFrames(uint64_t n) const;

  LProgramStreamFile file_;
  bool videoMode_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double frameRate_ = 25.0;
  int32_t videoCodec_ = 0;
  int32_t audioCodec_ = 0;
  int32_t sampleRate_ = 0;
  uint8_t channels_ = 0;
  int64_t bitsPerSample_ = 16;
  int64_t durationMs_ = 0;
  int64_t audioLength_ = 0;
  int64_t keyFrameMs_ = 0;
  int64_t timeBase_ = -1;
  int64_t lastAudioPts_ = -1;
  int64_t firstAudioPts_ = -1;  // of LPCM, relative to the time base; -1 until the index knows it
  int64_t lpcmSeekStamp_ = -1;  // the stamp of the first LPCM byte after a seek; -1 otherwise
  LArray<LPsSeekEntry> seekIndex_;
  bool seekReordered_ = false;  // the video's pictures are decoded out of display order
  LArray<uint8_t> pending_;
  uint64_t pendingStart_ = 0;  // consumed bytes at the front of pending_
  LArray<LPsPendingStamp> stamps_;
  int64_t previousPts_ = -1;
  int64_t previousDts_ = -1;
  int64_t groupAnchor_ = -1;  // the stamp of place 0 of the current group of pictures; -1 unknown
  int64_t latestPts_ = -1;    // the latest presentation stamp handed out
  int64_t frameDuration_ = 3754;
  bool inUnboundedPes_ = false;  // the last video PES has more payload to come
  bool ended_ = false;
  bool skipToKeyFrame_ = false;  // after an index seek, until the key frame
  LPsPes pes_;
  LArray<uint8_t> sps_;  // the last H.264 parameter sets the probe saw
  LArray<uint8_t> pps_;
};
