// LMatroskaWriter: the own Matroska and WebM writer. Elements stream to the
// file once, in order (EBML header, Segment, SeekHead, Void, Info, Tracks,
// Tags, Clusters of SimpleBlocks, Cues); master sizes are 8-byte fields
// patched at Finish together with the SeekHead positions and the Duration.
// Audio arriving before the first video packet waits until the Tracks are
// written. H.264 in start-code form gets an AVC configuration record and
// 4-byte lengths. Clusters open every 5 s, and sooner when a block's time
// would not fit the 16-bit relative time.
#pragma once

#include <cstdint>
#include <vector>

#include "export/mp4/MuxWriter.h"
#include "export/mp4/OutputFile.h"
#include "export/settings/ExportSettings.h"

class LMatroskaWriter final : public LMuxWriter {
 public:
  LMatroskaWriter(const LExportSettings& settings, LOutputFile* output);
  ~LMatroskaWriter() override;
  LMatroskaWriter(const LMatroskaWriter&) = delete;
  LMatroskaWriter& operator=(const LMatroskaWriter&) = delete;

  // Stream index (1 when the other track exists, else 0), -1 when the track
  // already exists.
  int32_t AddVideoTrack(int32_t width, int32_t height, double fps);
  int32_t AddAudioTrack(int32_t sampleRate, int32_t channels);

  bool Begin() override;
  bool WritePacket(const LStreamPacket& packet, int32_t stream) override;
  void SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) override;
  void SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) override;
  bool Finish() override;

  // The codec ids written for the settings' codecs.
  const char* VideoCodecId() const;
  const char* AudioCodecId() const;

 private:
  struct LHeldPacket {
    LStreamPacket timing;
    std::vector<uint8_t> data;
  };
  bool Put(const void* data, uint64_t n);
  bool PutId(uint32_t id);
  bool PutSize8(uint64_t size);
  bool PutUint8(uint32_t id, uint64_t value);  // 8-byte leaf
  bool PatchSize8(uint64_t position, uint64_t size);
  bool WriteTracks();
  bool WriteBlock(const LStreamPacket& packet, int32_t stream);
  void ParseH264Config(const uint8_t* data, uint64_t length);
  uint64_t TrackEntrySize(bool video) const;
  bool WriteTrackEntry(bool video);

  LExportSettings settings_;
  LOutputFile* output_;
  bool webm_;
  int32_t videoStream_ = -1;
  int32_t audioStream_ = -1;
  int32_t width_ = 0, height_ = 0;
  int32_t channels_ = 0, sampleRate_ = 0;
  int32_t frameNum_ = 1, frameDen_ = 1;
  std::vector<uint8_t> videoPrivate_;
  std::vector<uint8_t> audioPrivate_;
  bool rawConfig_ = false;
  bool annexB_ = false;
  bool begun_ = false;
  bool headerWritten_ = false;
  bool finished_ = false;
  bool failed_ = false;
  uint64_t segmentPosition_ = 0, segmentData_ = 0;
  uint64_t seekPositions_[4] = {};
  uint64_t infoPosition_ = 0, durationPosition_ = 0, tracksPosition_ = 0, tagsPosition_ = 0;
  uint64_t firstCluster_ = 0, clusterPosition_ = 0;
  bool clusterOpen_ = false;
  int64_t clusterTime_ = 0;
  int64_t clusterCount_ = 0;
  int64_t blockCounter_ = 0;
  int64_t largestTime_ = 0;
  std::vector<LHeldPacket> held_;
};
