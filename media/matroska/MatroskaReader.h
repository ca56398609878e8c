// LMatroskaReader: the system's own demultiplexer for Matroska and WebM files
// (".mkv", ".webm", ".weba"). It serves one video or one audio track through
// the container reader interface: packets as stored (laced blocks whole),
// seeks through the Cues or an index of key blocks from a cluster scan.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/files/BufferedFile.h"
#include "media/containers/ContainerReader.h"
#include "media/containers/StreamInfo.h"

// One track's facts from its TrackEntry.
struct LMatroskaTrack {
  int32_t number = -1;
  uint32_t type = 0;  // 1 video, 2 audio
  uint32_t flagLacing = 1;
  uint64_t defaultDuration = 0;  // nanoseconds
  uint8_t* codecId = nullptr;    // zero-terminated
  uint64_t codecIdSize = 0;
  uint8_t* codecPrivate = nullptr;
  uint64_t codecPrivateSize = 0;
  uint64_t pixelWidth = 0, pixelHeight = 0, displayWidth = 0, displayHeight = 0;
  int32_t interlaced = 0;
  int32_t channels = 0;
  int32_t bitDepth = 0;
  double samplingFrequency = 0.0;

  LMatroskaTrack() = default;
  ~LMatroskaTrack() { Release(); }
  LMatroskaTrack(const LMatroskaTrack&) = delete;
  LMatroskaTrack& operator=(const LMatroskaTrack&) = delete;
  // Takes the other's facts and strings, releasing its own strings.
  void MoveFrom(LMatroskaTrack& other);
  void Release();
};

struct LMatroskaSeekEntry {
  uint64_t id = 0;
  uint64_t position = 0;
};

struct LMatroskaIndexEntry {
  int32_t track = 0;
  int64_t position = 0;  // a Cluster's id
  int64_t time = 0;      // ticks of the time-code scale
};

class LMatroskaReader : public LContainerReader {
 public:
  // video selects the last video track, otherwise the last audio track.
  LMatroskaReader(const char16_t* path, bool video);
  ~LMatroskaReader() override;

  bool ReadPacket(LMediaPacket& packet) override;
  bool Seek(int64_t timeMs) override;
  int32_t GetVideoStreamId() override { return videoTrack_.number; }
  int32_t GetAudioStreamId() override { return audioTrack_.number; }
  int32_t GetVideoCodec() override;
  void GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) override;
  double GetFrameRate() override;
  int64_t GetDurationMs() override;
  int64_t GetNextKeyFrameMs() override;
  int64_t GetAudioLength() override;
  int64_t GetSampleCount() override { return clustersScanned_ ? elementCount_ : 0; }
  uint32_t GetBitRate() override;
  int32_t GetSampleRate() override;
  uint8_t GetChannels() override;
  bool SeekAudioSample(int64_t sample) override;
  int32_t GetAudioCodec() override;
  const uint8_t* GetAudioCodecData() override { return audioTrack_.codecPrivate; }
  uint64_t GetAudioCodecDataSize() override { return audioTrack_.codecPrivate ? audioTrack_.codecPrivateSize : 0; }
  bool IsFailed() override { return Selected().number < 0; }

  // The stream lists in TrackEntry order; the reader keeps ownership.
  LVideoStreamInfo* VideoStreams() const { return videoStreams_; }
  LAudioStreamInfo* AudioStreams() const { return audioStreams_; }
  // Codec ids of the selected tracks, zero-terminated ("" when none).
  const char* VideoCodecId() const;
  const char* AudioCodecId() const;
  const LMatroskaTrack& VideoTrack() const { return videoTrack_; }
  const LMatroskaTrack& AudioTrack() const { return audioTrack_; }
  uint64_t TimecodeScale() const { return timecodeScale_; }
  const LArray<LMatroskaIndexEntry>& Index() const { return index_; }

  // Files below this size are scanned cluster by cluster; larger ones rely
  // on their Cues.
  static constexpr uint64_t kScanLimit = 52428800;
  // Largest CodecPrivate and block payload taken into memory.
  static constexpr uint64_t kMaxPayload = uint64_t{256} << 20;

 private:
  // Sub-parse results.
  enum : int { kDone = 0, kStopped = 1, kFailed = 2 };
  // What a block read found.
  enum class LBlockResult { kDelivered, kOtherTrack, kFailed };

  LMatroskaTrack& Selected() { return video_ ? videoTrack_ : audioTrack_; }

  // Construction (MatroskaReader.cpp)
  void Open(const char16_t* path);
  void ScanTopLevel(uint64_t scanLimit, bool small);
  void FollowSeekHead();
  bool ParseSeekHead(uint64_t size);
  bool ParseInfo(uint64_t size);
  bool ParseTracks(uint64_t size);
  bool ParseTrackEntry(uint64_t size);
  void StoreTrack(LMatroskaTrack& track);
  bool ParseCues(uint64_t size);
  bool ParseCuePoint(uint64_t size);
  void KeepSelectedCues();
  int ScanCluster(uint64_t size, uint64_t clusterPosition);
  void Finish();
  void SkipTo(uint64_t position);

  // Packets (MatroskaPackets.cpp)
  int WalkCluster(uint64_t size, LMediaPacket& packet, bool readData, uint64_t clusterPosition);
  // Reads a Block or SimpleBlock body of size bytes; with readData the
  // payload goes into the packet, otherwise it is counted and skipped.
  LBlockResult ReadBlock(uint64_t size, LMediaPacket& packet, bool readData, bool inGroup);
  LBlockResult ReadBlockGroup(uint64_t size, LMediaPacket& packet, bool readData);
  void NoteBlockTime(int64_t time, int32_t keyValue, uint64_t clusterPosition);
  void SeekToTicks(uint64_t ticks);
  uint64_t FindIndexEntry(uint64_t ticks) const;

  LBufferedFile file_;
  bool video_ = true;
  uint64_t fileSize_ = 0;
  uint64_t timecodeScale_ = 0;
  double duration_ = 0.0;  // ticks
  LMatroskaTrack videoTrack_;
  LMatroskaTrack audioTrack_;
  LVideoStreamInfo* videoStreams_ = nullptr;
  LAudioStreamInfo* audioStreams_ = nullptr;
  LArray<LMatroskaSeekEntry> seeks_;
  LArray<uint64_t> visitedSeekHeads_;  // a SeekHead is read once
  LArray<LMatroskaIndexEntry> index_;
  uint64_t segmentStart_ = 0;
  uint64_t firstCluster_ = 0;  // where reading starts without an index
  int64_t clusterTime_ = 0;
  uint64_t currentEntry_ = 0;
  bool timeSeen_ = false;
  int64_t largestTime_ = 0;
  int64_t lastIncrease_ = 0;
  uint64_t payloadBytes_ = 0;
  int64_t elementCount_ = 0;
  bool clustersScanned_ = false;
  bool infoRead_ = false;
  bool tracksRead_ = false;
  bool cuesDone_ = false;
  bool fullScan_ = false;
};

// Lists the video sizes and audio streams of a Matroska file; false, with
// the lists untouched, when it has neither. The caller frees the lists.
bool ProbeMatroskaStreams(const char16_t* path, LVideoStreamInfo** videos, LAudioStreamInfo** audios);
