// LVobFolderWriter: the own DVD-Video program stream writer. Encoded MPEG-2
// video (stream 1), AC-3 audio (stream 2) and DVD sub-pictures (stream 3)
// become 2048-byte packs in ".vob" files: a navigation pack (PCI and DSI)
// leads every video object unit (one per key frame) and is completed in
// place once the unit is known; a new file starts at a unit boundary once the
// current one has passed the split size. Files are named by the settings'
// mask (title number, part number) inside the output folder, written under
// new names and put in place only by CommitParts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/mp4/MuxWriter.h"
#include "export/mux/VobuTable.h"
#include "export/settings/ExportSettings.h"

class LFileOutput;

inline constexpr int32_t kVobPackBytes = 2048;
inline constexpr int64_t kVobSplitBytes = 1070000000;

// The cell elapsed time code of a frame count: BCD hours, minutes, seconds
// and frames; the last byte carries the rate flag (0xC0 NTSC, 0x40 PAL).
void VobTimeCode(int64_t frames, bool ntsc, uint8_t out[4]);

class LVobFolderWriter final : public LMuxWriter {
 public:
  static constexpr int32_t kVideoStream = 1;
  static constexpr int32_t kAudioStream = 2;
  static constexpr int32_t kSubPictureStream = 3;

  // The files go into the folder of path; the settings' mask names them
  // (see FormatVobName), an empty mask takes the name of path. A refused
  // name fails the first packet.
  LVobFolderWriter(const LExportSettings& settings, const char16_t* path);
  ~LVobFolderWriter() override;
  LVobFolderWriter(const LVobFolderWriter&) = delete;
  LVobFolderWriter& operator=(const LVobFolderWriter&) = delete;

  bool Begin() override;
  bool WritePacket(const LStreamPacket& packet, int32_t stream) override;
  void SetVideoCodecPrivate(const uint8_t*, uint32_t) override {}
  void SetAudioCodecPrivate(const uint8_t*, uint32_t) override {}
  // Flushes the streams, completes the last navigation pack, patches the
  // end times and closes the current file; false when anything failed.
  bool Finish() override;
  // Puts every finished file in place; false (nothing more renamed) on the
  // first that cannot be. Files never committed are removed.
  bool CommitParts();

  // The time base of the video packets (for the time code's frame rate).
  void SetVideoRate(int32_t num, int32_t den);
  // DVD authoring's unit table (borrowed): a record per navigation pack.
  void SetVobuTable(std::vector<LVobuRecord>* table) { table_ = table; }
  // Tests make parts split early.
  void SetSplitBytes(int64_t bytes) { splitBytes_ = bytes; }
  // The first file the mask names (title number, part 1); empty when refused.
  std::u16string FirstFilePath() const;
  const std::vector<std::u16string>& Files() const { return names_; }
  int32_t StartOffset() const { return startOffset_; }

 private:
  struct LRefEnd {
    int64_t offset;  // bytes into the video buffer where a reference picture ends
  };
  struct LAudioFrame {
    int64_t offset;  // into the audio buffer
    int64_t pts90;
  };

  std::u16string PartPath(int32_t part) const;
  bool OpenNextFile();
  bool CloseFile();
  void PutPackHeader(uint8_t* pack, int32_t stuffing = 0);
  bool WritePack(const uint8_t* pack);
  bool StartVobu(int64_t pts90);
  bool CompleteNavigationPack();
  bool WriteVideo(const LStreamPacket& packet);
  bool WriteVideoPack();
  bool FlushVideo(bool endOfStream);
  bool WriteAudio(const LStreamPacket& packet);
  bool WriteAudioPack(bool final);
  bool WriteWholeAudioPacks();
  bool WriteSubPicture(const LStreamPacket& packet);
  int64_t To90k(int64_t time, const LStreamPacket& packet) const;
  bool PatchEndTimes();

  LExportSettings settings_;
  std::u16string folder_;
  std::u16string mask_;
  uint8_t title_;
  int64_t splitBytes_ = kVobSplitBytes;
  int32_t startOffset_ = 0;
  int32_t rateNum_ = 1, rateDen_ = 25;

  std::unique_ptr<LFileOutput> file_;
  std::vector<std::unique_ptr<LFileOutput>> done_;  // closed, not yet committed
  std::vector<std::u16string> names_;
  int32_t part_ = 0;
  int64_t fileBytes_ = 0;
  int64_t packs_ = 0;  // packs written in all files (block numbers)
  std::vector<int64_t> endTimePatches_;  // in the current file

  int64_t scr_ = 0;  // 27 MHz
  bool navOpen_ = false;
  bool vobuHasVideo_ = false;
  int64_t navLbn_ = 0;
  int64_t navFilePos_ = 0;
  int64_t navScr_ = 0;
  int32_t vobuCount_ = 0;
  int32_t previousVobu_ = -1;
  int64_t vobuFirstPts_ = 0;
  int64_t vobuLastPts_ = -1;   // the latest presentation end in the unit
  int64_t videoEndPts_ = -1;   // the latest presentation end of all video
  int64_t refEnds_[3] = {};
  int32_t refCount_ = 0;
  int64_t frames_ = 0;
  int64_t vobuFrames_ = 0;

  std::vector<uint8_t> video_;  // bytes waiting for their pack
  std::vector<LRefEnd> videoRefEnds_;
  bool videoHeadKey_ = false;   // the buffer starts with a key frame
  bool firstVideoPes_ = true;
  int64_t headPts_ = 0, headDts_ = 0;

  std::vector<uint8_t> audio_;
  std::vector<LAudioFrame> audioFrames_;
  bool firstAudioPack_ = true;
  bool waitingForVideo_ = true;

  std::vector<LVobuRecord>* table_ = nullptr;
  bool failed_ = false;
  bool finished_ = false;
  bool started_ = false;
};
