// LM2tsWriter: the own MPEG-2 transport stream writer of output type 13.
// Blu-ray mode: H.264 (PID 0x1011) and Blu-ray LPCM (PID 0x1100) in 192-byte
// source packets (a 4-byte arrival time stamp before each transport packet),
// stream time from 600 s, PAT, PMT and the selection information table every
// half second, a PCR packet every 90 ms, null packets up to a whole aligned
// unit of 32 packets and the ".clpi" clip information file beside the
// stream. Plain mode: MPEG-2 video and AC-3 in 188-byte packets from 0.7 s,
// no clip information. Streams: 1 video, 2 audio, 3 graphics (Blu-ray).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/mp4/MuxWriter.h"
#include "export/mp4/OutputFile.h"
#include "export/mux/ClipInfoFile.h"
#include "export/settings/ExportSettings.h"

class LM2tsWriter final : public LMuxWriter {
 public:
  static constexpr int32_t kVideoStream = 1;
  static constexpr int32_t kAudioStream = 2;
  static constexpr int32_t kGraphicsStream = 3;

  // streamPath names the stream's final file: the clip information file
  // goes beside it. The output must outlive the writer.
  LM2tsWriter(const LExportSettings& settings, LOutputFile* output, const char16_t* streamPath);
  ~LM2tsWriter() override;
  LM2tsWriter(const LM2tsWriter&) = delete;
  LM2tsWriter& operator=(const LM2tsWriter&) = delete;

  bool Begin() override;
  bool WritePacket(const LStreamPacket& packet, int32_t stream) override;
  void SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) override;
  void SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) override;
  bool Finish() override;

  // A stream that will be thrown away (cancelled, failed) gets no clip
  // information file at Finish.
  void SkipClipInformation() { skipClipInfo_ = true; }
  bool BluRay() const { return bluRay_; }
  int64_t SourcePackets() const { return spn_; }

 private:
  struct LHeldPes {
    int64_t pts;
    std::vector<uint8_t> bytes;
  };
  int64_t To90k(int64_t time, const LStreamPacket& packet) const;
  void PutPacket(const uint8_t* packet188, uint32_t arrival);
  void WriteTables();
  void CheckPcr();
  void WritePes(const uint8_t* pes, uint64_t length, int32_t stream);
  void WriteHeldAudio(int64_t before, bool all);

  LExportSettings settings_;
  LOutputFile* output_;
  std::u16string streamPath_;
  bool bluRay_;
  int64_t calls_ = 0;
  int64_t spn_ = 0;
  int64_t baseTime_;
  int64_t startOffset_;
  int64_t lastPesTime_;
  int64_t lastTableTime_ = -1;
  int64_t arrival_ = 0;  // 27 MHz
  int64_t pcr_ = 0;      // 27 MHz
  int64_t nextPcrTime_;
  int64_t largestTime_;
  int64_t firstTime_ = -1;
  uint8_t tableContinuity_ = 0;
  uint8_t pat_[188] = {};
  uint8_t pmt_[188] = {};
  uint8_t sit_[188] = {};
  uint8_t continuity_[4] = {};  // per stream index
  uint8_t nullContinuity_ = 0;
  std::vector<LClipKeyFrame> keyFrames_;
  std::vector<LHeldPes> heldAudio_;
  bool graphicsSeen_ = false;
  bool firstPacket_ = true;
  bool finished_ = false;
  bool skipClipInfo_ = false;
  int32_t nalLengthSize_ = 0;
  LPacketBuffer parameterSets_;
  std::vector<uint8_t> audioPrivate_;
};
