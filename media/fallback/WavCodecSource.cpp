/*
 * Plays block-compressed WAV data straight from an open file, decoding one block at a time with
 * libavcodec. The constructor probes the first and the last partial block to fix the length, then
 * seeks to the start. Seek only records which block comes next and how many of its frames to drop;
 * the decoding happens in the following Read. All block decoding goes through DecodeBlockAt, which
 * reuses one frame and one input buffer, so each call replaces the samples of the one before.
 */
#include "media/fallback/WavCodecSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"

namespace {

constexpr uint8_t kStateNoDecoder = 5;
constexpr uint8_t kStateDecodeFailed = 8;

AVCodecID CodecOfTag(uint16_t tag) {
  switch (tag) {
    case 0x0002: return AV_CODEC_ID_ADPCM_MS;
    case 0x0011: return AV_CODEC_ID_ADPCM_IMA_WAV;
    case 0x0031: return AV_CODEC_ID_GSM_MS;
    default: return AV_CODEC_ID_NONE;
  }
}

// Covers 16-bit and float samples, packed and planar; other formats come out as silence.
float ToFloat(const AVFrame* f, int channel, int index, int channels) {
  switch (f->format) {
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(f->extended_data[0])[index * channels + channel] / 32768.0f;
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(f->extended_data[channel])[index] / 32768.0f;
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(f->extended_data[0])[index * channels + channel];
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(f->extended_data[channel])[index];
    default: return 0.0f;
  }
}

class LWavCodecSource final : public LAudioSource {
 public:
  LWavCodecSource(LFileHandle* handle, AVCodecID id, uint16_t channelCount, uint32_t rate, uint16_t align,
                  uint16_t bits, const uint8_t* extra, uint32_t extraSize, uint64_t size)
      : blockAlign(align), dataSize(size) {
    sampleRate = static_cast<int32_t>(rate);
    channels = static_cast<uint8_t>(channelCount);
    // The largest positive 16-bit sample on the float scale.
    peakBound = 32767.0f / 32768.0f;
    // The source takes over the handle and invalidates the caller's, so that only the destructor
    // closes the file, even if the set-up below fails.
    file = *handle;
    *handle = kInvalidFileHandle;
    uint64_t at = 0;
    // The file must already stand at the first data byte: the current position becomes the start
    // for all block offsets.
    PlatformSeekFile(file, 0, kSeekCurrent, &at);
    dataStart = at;
    uint64_t fileSize = 0;
    // A declared size beyond the end of the file is cut to what is there: 1000 declared with 600
    // bytes left becomes 600.
    if (PlatformGetFileSizeOf(file, &fileSize)) dataSize = std::min(dataSize, fileSize > at ? fileSize - at : 0);
    const AVCodec* codec = avcodec_find_decoder(id);
    context = codec ? avcodec_alloc_context3(codec) : nullptr;
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    // libavcodec may read past the end of its input, so the buffer carries the padding it
    // requires.
    block = static_cast<uint8_t*>(CheckedMalloc(uint64_t{blockAlign} + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context || !frame || !packet || !block) {
      state = kStateNoDecoder;
      return;
    }
    // No demuxer fills the context here, so the stream's parameters must be set by hand before the
    // decoder is opened.
    context->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&context->ch_layout, channelCount);
    context->block_align = blockAlign;
    context->bits_per_coded_sample = bits;
    if (extraSize > 0) {
      // avcodec_free_context releases extradata, so it must come from FFmpeg's allocator; the
      // zeroed allocation also clears the padding.
      context->extradata = static_cast<uint8_t*>(av_mallocz(extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
      if (context->extradata) {
        std::memcpy(context->extradata, extra, extraSize);
        context->extradata_size = static_cast<int>(extraSize);
      }
    }
    if (avcodec_open2(context, codec, nullptr) < 0) {
      state = kStateNoDecoder;
      return;
    }
    // The frames of a whole block and of the last partial one fix the length.
    uint64_t blocks = dataSize / blockAlign;
    // With 2500 bytes in blocks of 1024 there are 2 whole blocks and a tail of 452. If they decode
    // to 500 and 200 frames, the length is 2 * 500 + 200 = 1200. Every whole block is taken to
    // hold as many frames as the first.
    uint64_t tail = dataSize % blockAlign;
    int64_t perBlock = blocks > 0 ? DecodeBlockAt(0, blockAlign) : 0;
    int64_t last = tail > 0 ? DecodeBlockAt(blocks, tail) : 0;
    if (perBlock < 0 || last < 0) {
      state = kStateNoDecoder;
      return;
    }
    // Without a whole block perBlock is 0; the 1 keeps Seek from dividing by zero.
    framesPerBlock = perBlock > 0 ? perBlock : 1;
    length = static_cast<int64_t>(blocks) * perBlock + last;
    // GSM carries its filter state from block to block: the probe's blocks
    // must not stay in it, and a seek decodes from the first block on.
    carriesState = id == AV_CODEC_ID_GSM_MS;
    // Also discards the frame left by the probe, which Read would otherwise hand out first.
    Seek(0);
  }
  ~LWavCodecSource() override {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    CheckedFree(block);
    if (file != kInvalidFileHandle) PlatformCloseFile(file);
  }

  void Read(float* buffer, int64_t frames) override {
    int64_t done = 0;
    // Before the start there is silence. From position -100 a read of 300 writes 100 zeros, seeks
    // to 0 and puts position back to -100, so that position + done is 0 for the loop below and the
    // final addition gives 200.
    if (position < 0) {
      done = std::min(frames, -position);
      std::memset(buffer, 0, static_cast<size_t>(done * channels) * sizeof(float));
      if (done < frames) Seek(0), position = -done;
    }
    while (done < frames && state == 0 && position + done < length) {
      if (used >= frame->nb_samples) {
        if (DecodeBlockAt(nextBlock, BlockBytes(nextBlock)) <= 0) {
          // The state stays set, so this and all later reads are filled with silence.
          state = kStateDecodeFailed;
          break;
        }
        ++nextBlock;
        // A block can be skipped whole: with 700 frames to drop and 320 in a block, blocks 0 and 1
        // pass entirely and block 2 starts at frame 60.
        used = std::min<int64_t>(skip, frame->nb_samples);
        skip -= used;
        continue;
      }
      // The last limit keeps the output within the computed length even if a block decodes to
      // more.
      int64_t n = std::min({frames - done, static_cast<int64_t>(frame->nb_samples) - used, length - position - done});
      for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[(done + i) * channels + c] = ToFloat(frame, c, static_cast<int>(used + i), channels);
      used += n;
      done += n;
    }
    if (done < frames) std::memset(buffer + done * channels, 0, static_cast<size_t>((frames - done) * channels) * sizeof(float));
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  // The target's block is decoded from its start and the frames before the
  // target dropped: an ADPCM block header carries the predictor, so the
  // result is exact. GSM decodes from the first block with a fresh state.
  void Seek(int64_t target) override {
    position = target;
    // After a failed set-up frame and context may be null, so only the position moves.
    if (state != 0) return;
    // Only the decoding place is clamped; position keeps the target, so reads before the start or
    // past the end give silence.
    int64_t from = std::clamp<int64_t>(target, 0, length);
    // With 500 frames per block, target 1300 means block 2 and 300 frames to drop.
    nextBlock = carriesState ? 0 : static_cast<uint64_t>(from / framesPerBlock);
    skip = carriesState ? from : from % framesPerBlock;
    if (carriesState) avcodec_flush_buffers(context);
    // An empty frame makes the next Read decode nextBlock first.
    frame->nb_samples = 0;
    used = 0;
  }

 private:
  // The last block may be short, and an index past the data gives 0, which DecodeBlockAt refuses.
  uint64_t BlockBytes(uint64_t index) const {
    uint64_t at = index * blockAlign;
    return at >= dataSize ? 0 : std::min<uint64_t>(blockAlign, dataSize - at);
  }
  // Decodes one block into frame; its frame count, or -1.
  int64_t DecodeBlockAt(uint64_t index, uint64_t bytes) {
    uint64_t got = 0;
    if (bytes == 0 || !PlatformReadFileAt(file, block, bytes, dataStart + index * blockAlign, &got) || got != bytes)
      return -1;
    // The padding follows the bytes just read, so a short block does not run into remains of a
    // longer one.
    std::memset(block + bytes, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = block;
    packet->size = static_cast<int>(bytes);
    if (avcodec_send_packet(context, packet) < 0) return -1;
    if (avcodec_receive_frame(context, frame) < 0) return -1;
    // ToFloat indexes by the source's channel count, so a frame with another count must not reach
    // it.
    if (frame->ch_layout.nb_channels != channels) return -1;
    return frame->nb_samples;
  }

  LFileHandle file = kInvalidFileHandle;
  uint16_t blockAlign;
  uint64_t dataStart = 0;
  uint64_t dataSize;
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  uint8_t* block = nullptr;
  int64_t framesPerBlock = 1;
  bool carriesState = false;
  int64_t length = 0;
  int64_t position = 0;
  uint64_t nextBlock = 0;
  int64_t used = 0;
  // Frames still to be dropped after a seek, counted down across blocks.
  int64_t skip = 0;
};

}  // namespace

void OpenWavCodecSource(LAudioSourceRef* out, LFileHandle* file, uint16_t formatTag, uint16_t channels,
                        uint32_t sampleRate, uint16_t blockAlign, uint16_t bitsPerSample, const uint8_t* extra,
                        uint32_t extraSize, uint64_t dataSize) {
  AVCodecID id = CodecOfTag(formatTag);
  // A zero block size would break the block division, and more than 255 channels would not fit the
  // source's field. On refusal the file handle is left with the caller.
  if (id == AV_CODEC_ID_NONE || blockAlign == 0 || channels == 0 || channels > 255 || sampleRate == 0) {
    *out = LAudioSourceRef::CreateSilence(kStateNoDecoder);
    return;
  }
  // A source whose set-up failed is still handed out; its state tells the reason and its reads
  // give silence.
  auto* source = new (std::nothrow)
      LWavCodecSource(file, id, channels, sampleRate, blockAlign, bitsPerSample, extra, extraSize, dataSize);
  if (!source) {
    ReportAllocationFailure();
    *out = LAudioSourceRef::CreateSilence(kStateNoDecoder);
    return;
  }
  *out = LAudioSourceRef(source);
}
