// DCT dictation files: a container with descriptive texts, a notes text,
// optional attachments and one or more audio streams, each a complete WAV
// file. LDctFileSource writes each stream to a temporary WAV file, reads it
// with the WAV reader and presents the streams as one, one per channel.
// Encrypted files are recognised and give a stream without audio.
#pragma once

#include <cstdint>
#include <vector>

#include "base/media/AudioSource.h"
#include "base/text/Strings.h"

class LProgressSink;

struct LDctAttachment {
  LStringW name;
  std::vector<uint8_t> data;
};

struct LDctHeader {
  uint16_t version = 0;
  uint32_t fileLength = 0;
  int32_t mode = -1;  // 0 plain, 1 encrypted (not readable)
  bool noAudio = false;
  uint32_t flags = 0;
  uint32_t kept[3] = {};
  LStringW texts[11];
  uint8_t keptByte = 0;
  LStringW notes;  // line breaks as CR LF
  std::vector<LDctAttachment> attachments;
  std::vector<std::vector<uint8_t>> streams;
};

// Reads the container: 0, or 2 with the reason shown on the sink ("File
// could not be opened", "File read failed", "Unsupported DCT file format
// version", "Invalid file length", "File contains no audio channels", "File
// contains too many audio channels"). Every size is checked against the
// bytes left in the file before anything is allocated for it.
int32_t ReadDctFile(LProgressSink* sink, const char16_t* path, LDctHeader* header);

inline constexpr uint32_t kDctMaxStreams = 32;

// The states of LDctFileSource besides 0 and kAudioStateFileNotOpened (4).
inline constexpr uint8_t kDctStateStreamFailed = 2;
inline constexpr uint8_t kDctStateBadContainer = 3;
inline constexpr uint8_t kDctStateEncrypted = 6;

class LDctFileSource final : public LAudioSource {
 public:
  // State: 0 at least one stream opened; 2 a stream could not be written or
  // opened, or memory ran short; 3 the container could not be parsed, holds
  // no stream or too many; 4 the file does not exist; 6 it is encrypted.
  LDctFileSource(const char16_t* path, LProgressSink* sink);
  // Releases the streams, then deletes their temporary files.
  ~LDctFileSource() override;

  // One stream: its own frames; several: one value of each per frame.
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;

 private:
  struct Slot {
    LStringW path;
    LAudioSourceRef stream;
  };
  int32_t Extract(LProgressSink* sink, LDctHeader* header);

  std::vector<Slot> slots;
};

// The opener's reader of ".dct": status lines, then the stream above.
int32_t OpenDctFileSource(LAudioSourceRef* out, const char16_t* path, LProgressSink* sink);
