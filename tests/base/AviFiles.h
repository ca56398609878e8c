// Test helper: AVI files written to disk by the writer under test, with raw
// RGB frames and optional 16-bit stereo PCM, for the readers that judge them.
#pragma once

#include <string>

#include "base/formats/AviWriter.h"
#include "base/files/FileStreams.h"

inline LBitmapInfoHeader RgbFrames(int width, int height) {
  LBitmapInfoHeader h;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = 24;
  h.biSizeImage = static_cast<uint32_t>(width * height * 3);
  return h;
}

inline LWaveFormatEx Pcm(uint32_t rate) {
  LWaveFormatEx f;
  f.nChannels = 2;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = rate * 4;
  return f;
}

// `frames` key frames at `rate` frames a second, each followed by its share
// of silence when audioRate is not 0. True when every step succeeded.
inline bool WriteTestAvi(const std::u16string& path, int width, int height, uint32_t rate, int frames,
                         uint32_t audioRate) {
  LFileHandle file = PlatformCreateFile(path.c_str(), kFileAccessRead | kFileAccessWrite, kFileShareNone,
                                        kFileCreateAlways);
  if (file == kInvalidFileHandle) return false;
  auto* stream = new LFileWriteStream(file);
  bool written;
  {
    LAviWriter writer(stream);
    writer.SetVideoFormat(RgbFrames(width, height));
    writer.timeRate = rate;
    writer.frameDuration = 10000000 / rate;
    writer.hasAudio = audioRate != 0;
    if (audioRate) writer.SetAudioFormat(Pcm(audioRate), nullptr);
    writer.ready = true;
    written = writer.Begin();
    std::string frame(static_cast<size_t>(width * height * 3), '\x40');
    std::string audio(audioRate * 4 / rate, '\0');
    const int32_t den = static_cast<int32_t>(rate);
    for (int i = 0; i < frames && written; i++) {
      LContainerSample v{i, 1, den, kContainerSampleKey, frame.data(), static_cast<int64_t>(frame.size())};
      LContainerSample a{i, 1, den, 0, audio.data(), static_cast<int64_t>(audio.size())};
      written = writer.WriteSample(&v, 0) && (!audioRate || writer.WriteSample(&a, 1));
    }
    written = writer.Finish() && written;
  }
  stream->Release();
  return written;
}
