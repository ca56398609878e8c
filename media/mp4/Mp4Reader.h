// LMp4Reader: the system's own demultiplexer for ISO base media files (MP4,
// MOV, M4A; QuickTime included). It serves one selected track through the
// container reader interface: the first video track, the first audio track
// or the audio track with a given id; opened to list only, it fills the
// stream lists of every track. Opening reads the "moov", "sidx" and "moof"
// boxes whole and skips the media data.
#pragma once

#include <cstdint>

#include "media/containers/ContainerReader.h"
#include "media/containers/StreamInfo.h"
#include "media/mp4/Mp4Boxes.h"
#include "media/mp4/Mp4Track.h"
#include "platform/File.h"

// Track selectors besides a track id.
inline constexpr int32_t kMp4SelectVideo = static_cast<int32_t>(FourCCBE("vide"));
inline constexpr int32_t kMp4SelectAudio = static_cast<int32_t>(FourCCBE("soun"));
inline constexpr int32_t kMp4ListOnly = -1;

struct LMp4SegmentReference {
  uint32_t typeAndSize;  // reference type bit and referenced size
  uint32_t subsegmentDuration;
  uint32_t sap;
};

class LMp4Reader : public LContainerReader {
 public:
  // Opens path and reads its structure; IsFailed tells whether a track was
  // selected.
  LMp4Reader(const char16_t* path, int32_t selector);
  ~LMp4Reader() override;

  bool ReadPacket(LMediaPacket& packet) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t marginMs) override;
  int32_t GetVideoStreamId() override;
  int32_t GetAudioStreamId() override;
  int32_t GetVideoCodec() override;
  void GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) override;
  double GetFrameRate() override;
  int64_t GetDurationMs() override;
  int32_t GetRotation() override;
  int64_t GetNextKeyFrameMs() override;
  int64_t GetAudioLength() override;
  int64_t GetSampleCount() override;
  uint32_t GetBitRate() override;
  int32_t GetSampleRate() override;
  uint8_t GetChannels() override;
  bool SeekAudioSample(int64_t sample) override;
  int32_t GetAudioCodec() override;
  const uint8_t* GetAudioCodecData() override;
  uint64_t GetAudioCodecDataSize() override;
  bool IsFailed() override { return selected_ == nullptr; }

  // An "mvex" box was seen: the samples live in movie fragments.
  bool IsFragmented() const { return fragmented_ != 0; }
  // Facts of the selected audio track that the decoder choice reads.
  uint64_t GetBitsPerSample() const { return audioTrack_ ? audioTrack_->audio.bitsPerSample : 0; }
  bool IsBigEndian() const { return audioTrack_ && audioTrack_->audio.bigEndian; }
  bool IsFloat() const { return audioTrack_ && audioTrack_->audio.isFloat; }
  // The stream lists; the reader keeps ownership (see ListMp4Streams).
  LVideoStreamInfo* VideoStreams() const { return videoStreams_; }
  LAudioStreamInfo* AudioStreams() const { return audioStreams_; }
  // Takes both lists over, leaving the reader's empty.
  void TakeStreamLists(LVideoStreamInfo** video, LAudioStreamInfo** audio);

  // Largest box read whole ("moov", "moof", "sidx"); larger ones are refused.
  static constexpr uint64_t kMaxWholeBox = uint64_t{1} << 30;

 private:
  // File access: whole reads at an offset, false when the file ends first.
  // ReadAt serves the packets through a small read-ahead window; the
  // structure is read directly, so opening touches only what it parses.
  bool ReadAt(uint64_t offset, void* destination, uint64_t n);
  bool ReadDirect(uint64_t offset, void* destination, uint64_t n);
  // A box of payload bytes at offset read into a new block (null when it
  // does not fit the file or the cap, or cannot be read).
  uint8_t* ReadWholeBox(uint64_t offset, uint64_t payload);

  // Structure (Mp4Reader.cpp)
  void Open();
  // Reads a top-level box header at *position; false at the end or on a
  // header the walk cannot pass. On success *payloadStart and *payloadSize
  // describe the payload.
  bool ReadTopLevelHeader(uint64_t position, uint32_t* type, uint64_t* payloadStart, uint64_t* payloadSize);
  bool ParseMoov(uint64_t offset, uint64_t payload);
  void SelectTrack(LMp4Track*& track);
  bool IsSelecting(const LMp4Track& track) const;
  void ParseTrak(const LMp4Box& trak, LMp4Track& track);
  void ParseMdia(const LMp4Box& mdia, LMp4Track& track);
  void ParseMinf(const LMp4Box& minf, LMp4Track& track);

  // Sample tables (Mp4SampleTables.cpp)
  void ParseStbl(const LMp4Box& stbl, LMp4Track& track);
  void ParseStsd(const LMp4Box& stsd, LMp4Track& track);
  void ParseAudioEntry(const LMp4Box& entry, LMp4Track& track, bool selecting);
  void ParseVideoEntry(const LMp4Box& entry, LMp4Track& track, bool selecting);
  void ParseSampleEntryBoxes(const uint8_t* data, uint64_t size, LMp4Track& track);
  void ParseEsds(const LMp4Box& esds, LMp4Track& track);

  // Fragments (Mp4Fragments.cpp)
  bool ParseSidx(uint64_t offset, uint64_t payload);
  bool ParseMoof(uint64_t offset, uint64_t payload);
  void BuildFragmentIndex();

  // Packets (Mp4Packets.cpp)
  bool ReadTrackPacket(LMp4Track& track, LMediaPacket& packet);
  int32_t ResolveMpegAudioLayer();
  // What the edit list adds to a track's media time at raw presentation
  // time pts (*edited tells whether an edit applied), and at its start.
  int64_t EditShift(const LMp4Track& track, int64_t pts, bool* edited) const;
  int64_t FirstEditShift(const LMp4Track& track) const;
  uint64_t FrameBytes(const LMp4Track& track) const;

  LFileHandle file_ = kInvalidFileHandle;
  uint64_t fileSize_ = 0;
  uint8_t* window_ = nullptr;  // read-ahead of the packet reads
  uint64_t windowStart_ = 0;
  uint64_t windowFill_ = 0;

  // "mvhd"
  uint32_t movieTimescale_ = 0;
  uint64_t movieDuration_ = 0;
  uint32_t preferredRate_ = 0;
  uint16_t preferredVolume_ = 0;
  int32_t matrix_[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  uint32_t nextTrackId_ = 0;

  // The first "sidx"
  uint32_t sidxReferenceId_ = 0;
  uint32_t sidxTimescale_ = 0;
  uint64_t sidxEarliestTime_ = 0;
  uint64_t sidxFirstOffset_ = 0;
  uint16_t sidxReferenceCount_ = 0;
  LArray<LMp4SegmentReference> sidxReferences_;

  LMp4Track* videoTrack_ = nullptr;  // owned
  LMp4Track* audioTrack_ = nullptr;  // owned
  int32_t selector_ = kMp4ListOnly;
  LMp4Track* selected_ = nullptr;  // the video or the audio track

  uint8_t moovSeen_ = 0;
  uint8_t sidxSeen_ = 0;
  uint8_t fragmented_ = 0;

  LVideoStreamInfo* videoStreams_ = nullptr;
  LAudioStreamInfo* audioStreams_ = nullptr;
};

// Lists the tracks of an ISO media file: true, with the lists handed over,
// when at least one is not empty.
bool ListMp4Streams(const char16_t* path, LVideoStreamInfo** video, LAudioStreamInfo** audio);
