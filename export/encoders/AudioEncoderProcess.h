// LAudioEncoderProcess: AAC, MP3 or AMR-NB encoded by the encoder programs
// "aacenc3", "mp3el2" and "amrenc2": 16-bit PCM written to the program,
// encoded frames read back (length-prefixed for AAC and MP3, fixed-size
// after a stream header for AMR). Frame lengths are held to the caller's
// buffer; a stalled or dead program fails the read instead of hanging.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/text/Strings.h"
#include "export/encoders/EncoderPipe.h"

enum class LAudioProcessKind { kAac, kMp3, kAmr };

// Room a frame may take; longer length words fail the stream.
inline constexpr uint32_t kMostAudioFrameBytes = 65536;

// The arguments after the program: AAC (rate, channels, kbit/s, raw), MP3
// (rate, channels, kbit/s), AMR (bit/s in kbps).
void AudioEncoderArguments(LAudioProcessKind kind, int32_t rate, int32_t channels, int32_t bitrate, bool raw,
                           LStrList* arguments);
// AMR-NB: the mode name and frame size (header byte included) of a bit
// rate; any other rate is 7400.
const char16_t* AmrModeName(int32_t bitrate, int32_t* frameBytes);

class LAudioEncoderProcess {
 public:
  // bitrate: kbit/s for AAC and MP3, bit/s for AMR. raw: AAC frames
  // without ADTS headers (the container keeps the configuration).
  LAudioEncoderProcess(LAudioProcessKind kind, int32_t rate, int32_t channels, int32_t bitrate, bool raw,
                       const std::atomic<bool>* cancel = nullptr);
  ~LAudioEncoderProcess() = default;
  LAudioEncoderProcess(const LAudioEncoderProcess&) = delete;
  LAudioEncoderProcess& operator=(const LAudioEncoderProcess&) = delete;

  bool Failed() const { return failed_; }
  void SetReadTimeout(uint32_t ms) { pipe_.SetTimeout(ms); }
  // Samples per channel of one frame: AAC 1024, MP3 576 or 1152, AMR 160.
  int32_t FrameSize() const;
  // Samples per channel the program's first frame starts before the first
  // sample written (the encoder's priming): libavcodec's AAC encoder 1024.
  int32_t EncoderDelay() const { return kind_ == LAudioProcessKind::kAac ? 1024 : 0; }
  bool Write(const void* bytes, uint64_t size);
  // The end of the audio.
  void CloseInput() { pipe_.CloseInput(); }
  // One frame when it is complete in the pipe, else 0; never waits.
  uint32_t ReadAvailable(uint8_t* buffer, uint32_t room);
  // One frame, waiting for it; 0 at the end or on failure.
  uint32_t ReadFrame(uint8_t* buffer, uint32_t room);
  // AAC: the AudioSpecificConfig (2 bytes), result 2; else 0.
  uint32_t GetCodecPrivate(uint8_t* bytes) const;

 private:
  uint32_t ReadPayload(uint8_t* buffer, uint32_t room, bool wait);

  LAudioProcessKind kind_;
  LEncoderPipe pipe_;
  bool failed_ = true;
  bool finished_ = false;
  uint32_t pendingLength_ = 0;
  bool havePending_ = false;
  int32_t rate_ = 0;
  int32_t channels_ = 0;
  int32_t amrFrameBytes_ = 0;
  bool headerRead_ = false;
};
