/*
 * Plays one audio stream of a file by pulling: a read empties the current block of floats, and
 * Fill then asks the decoder for more, feeding it packets from the reader until floats come out or
 * the packets end. Open and Close build and tear down the reader, decoder and block together, and
 * a backward seek uses that pair to start again. A non-zero state marks a source that could not
 * open, which the open function swaps for a silent one.
 */
#include "media/mediafoundation/MfAudioSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"
#include "media/containers/MediaPacket.h"
#include "media/mediafoundation/MfAudioDecoder.h"
#include "media/mediafoundation/MfSourceReader.h"
#include "media/mediafoundation/MfSourceReaderRole.h"

namespace {

constexpr uint8_t kStateNotOpened = 4;
constexpr uint8_t kStateNoDecoder = 5;
constexpr int64_t kBlockFloats = 16384;

class LMfAudioSource final : public LAudioSource {
 public:
  LMfAudioSource(const char16_t* path, int32_t streamIndex) : stream(streamIndex < 0 ? kMfFirstAudioStream : streamIndex) {
    this->path.Assign(path);
    Open();
  }
  ~LMfAudioSource() override { Close(); }

  void Read(float* buffer, int64_t frames) override {
    int64_t values = frames * channels;
    int64_t done = 0;
    while (done < values && Fill()) {
      int64_t n = std::min(values - done, count - used);
      std::memcpy(buffer + done, block + used, static_cast<size_t>(n) * sizeof(float));
      used += n;
      done += n;
    }
    if (done < values) std::memset(buffer + done, 0, static_cast<size_t>(values - done) * sizeof(float));
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  // The frames decoded so far, one block ahead of the reads: the length
  // grows block by block until the end of the stream.
  int64_t GetLength() override {
    // Decoding ahead keeps the length above the position while floats remain. Without it a new
    // source would report 0 for both, which a caller takes for the end.
    Fill();
    return decoded;
  }
  void Seek(int64_t frame) override {
    if (frame < 0) frame = 0;
    if (frame < position) {
      Close();
      Open();
    }
    // Forward by decoding and dropping.
    float drop[4096];
    while (position < frame && state == 0) {
      // The buffer holds floats, so a stereo step is at most 2048 frames. Read moves the position
      // even when it only writes silence, so a seek past the end still finishes.
      int64_t n = std::min<int64_t>(frame - position, 4096 / channels);
      Read(drop, n);
    }
  }

 private:
  void Open() {
    position = decoded = 0;
    count = used = 0;
    ended = false;
    reader = new (std::nothrow) LMfSourceReader(path.c_str(), stream);
    if (!reader || reader->IsFailed()) {
      if (!reader) ReportAllocationFailure();
      state = kStateNotOpened;
      return;
    }
    const LMfWaveFormat& wave = reader->WaveFormat();
    decoder = new (std::nothrow)
        LMfAudioDecoder(reader->GetAudioCodec(), reader->GetSampleRate(), reader->GetChannels(),
                        reader->GetBitsPerSample(), reader->GetAudioCodecData(), reader->GetAudioCodecDataSize(),
                        wave.formatTag ? &wave : nullptr);
    block = static_cast<float*>(CheckedMalloc(kBlockFloats * sizeof(float)));
    // Whatever was made stays in its pointer, and Close frees it from the destructor or the next
    // backward seek.
    if (!decoder || decoder->IsFailed() || !block) {
      state = kStateNoDecoder;
      return;
    }
    sampleRate = reader->GetSampleRate();
    channels = reader->GetChannels();
    peakBound = 16.0f;
    DefaultInvalidFormat();
  }
  void Close() {
    delete decoder;
    delete reader;
    CheckedFree(block);
    decoder = nullptr;
    reader = nullptr;
    block = nullptr;
  }
  // True while decoded floats wait in the block.
  bool Fill() {
    if (used < count) return true;
    if (state != 0 || !decoder) return false;
    count = used = 0;
    // A whole number of frames, so that no frame is split between blocks: with 6 channels 16384
    // becomes 16380, or 2730 frames.
    int64_t whole = kBlockFloats - kBlockFloats % channels;
    while (count == 0) {
      count = decoder->ReadSamples(block, whole);
      if (count > 0) {
        decoded += count / channels;
        break;
      }
      if (ended) return false;
      if (reader->ReadPacket(packet)) {
        decoder->SendPacket(&packet);
      } else {
        // Draining happens once, when the packets run out. The loop then reads what the decoder
        // still held, and the first empty read after that ends the stream.
        decoder->Drain();
        ended = true;
      }
    }
    return true;
  }

  LStringW path;
  int32_t stream;
  LMfSourceReader* reader = nullptr;
  LMfAudioDecoder* decoder = nullptr;
  LMediaPacket packet;
  float* block = nullptr;
  int64_t count = 0;
  int64_t used = 0;
  int64_t position = 0;
  int64_t decoded = 0;  // frames the decoder gave so far: the length known now
  bool ended = false;
};

}  // namespace

void OpenMfAudioStreamSource(LAudioSourceRef* out, const char16_t* path, int32_t streamIndex) {
  auto* source = new (std::nothrow) LMfAudioSource(path, streamIndex);
  if (!source) {
    ReportAllocationFailure();
    out->Reset();
    return;
  }
  *out = LAudioSourceRef(source);
  if ((*out)->state != 0) *out = LAudioSourceRef::CreateSilence((*out)->state);
}

void OpenMfAudioSource(LAudioSourceRef* out, const char16_t* path) { OpenMfAudioStreamSource(out, path, -1); }
