// LAcmWavFileWriter: the sink that writes a WAV file in a coded wave format
// (ADPCM, G.711, GSM 6.10, MP3 …) through the encoding stage, and the
// header of such files.
//
// Unlike the PCM writer, this one never works on the user's file in place:
// the data go to a new hidden file beside the target, which replaces the
// target only once the file is complete. A refused format or a failed write
// leaves whatever was at the target untouched and no new file behind.
#pragma once

#include <cstdint>

#include "audio/WaveFormat.h"
#include "audio/files/AcmEncoder.h"
#include "base/media/AudioSink.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"

// Writes at offset 0: "RIFF", size; "WAVE"; "fmt " with the 18-byte record
// (extension size = extraSize), the extra bytes and a pad byte when their
// count is odd; "fact" with the frame count; "data", dataSize. The RIFF
// size counts a pad byte after odd data. False on a short write.
bool WriteWavHeaderForFormat(LFileHandle file, const LWaveFormat& format, const uint8_t* extra, uint32_t extraSize,
                             uint32_t dataSize, uint32_t frames);
// Bytes before the first data byte for extraSize extra bytes.
uint32_t WavHeaderSizeForExtra(uint32_t extraSize);

class LAcmWavFileWriter : public LAudioSink, private LAcmEncoder {
 public:
  // Opens the encoder for the format (its rate and channels become the
  // sink's) and begins the new file. 0 channels (stored as 1), a format
  // without encoder or a file that cannot be made set the failed bit with
  // the reason in ErrorText(); no file is made then.
  LAcmWavFileWriter(const char16_t* path, const LWaveFormat& format);
  // Finish(), when not done yet.
  ~LAcmWavFileWriter() override;

  // frames × channels floats; frames written grows by frames even when the
  // sink has failed, as for every sink.
  void Write(const float* buffer, int64_t frames) override;

  // Encodes the end, writes the final header and puts the file in place of
  // the target. False (the target untouched, the new file removed) when
  // the sink failed at any point.
  bool Finish();

  const char16_t* ErrorText() const { return LAcmEncoder::ErrorText(); }

 private:
  bool OnPacket(const uint8_t* bytes, uint32_t size) override;
  void Fail(const char16_t* text);

  LPlatformAtomicFile file_;
  uint64_t dataBytes_ = 0;
  uint32_t headerBytes_ = 0;
  bool finished_ = false;
};

// The coded writer CreateWavWriterForFormat hands other formats to.
void CreateAcmWavFileWriter(LAudioSinkRef* out, const char16_t* path, const LWaveFormat& format);
