/*
 * Encodes 16-bit interleaved PCM into the coded formats of WAV files through libavcodec, and lists
 * the formats the installed library can make. OpenWavCodecEncoder looks the format tag up in a
 * table and opens a stream, and opening also fixes the block size and the format record. Convert
 * then gathers samples into one block-sized buffer, and every full block goes through SendPending
 * to the encoder and through Drain to the packet target. Finish must come last, because it sends
 * the partly filled block and flushes what the encoder still holds. The lister opens the same
 * streams just to read their records.
 */
#include "audio/files/WavCodecEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"

namespace {

// A bits value of 0 marks a codec without a fixed sample width; it goes into the format record as
// it is and makes the lister leave the "Bit" part out of the description.
struct LWavEncoderEntry {
  uint16_t tag;
  const char* encoder;
  const char16_t* name;
  uint16_t bits;
};

// The order here is the order of the listed formats, and each tag occurs once, which the lookup in
// OpenWavCodecEncoder relies on.
constexpr LWavEncoderEntry kEncoders[] = {
    {0x0002, "adpcm_ms", u"Microsoft ADPCM", 4},  {0x0006, "pcm_alaw", u"A-law", 8},
    {0x0007, "pcm_mulaw", u"\u00B5-law", 8},        {0x0011, "adpcm_ima_wav", u"IMA ADPCM", 4},
    {0x0031, "libgsm_ms", u"GSM 6.10", 0},          {0x0055, "libmp3lame", u"MPEG Layer-3", 0},
};

// The size of the MP3 record's tail (MPEGLAYER3WAVEFORMAT after the head).
constexpr uint16_t kMp3ExtraBytes = 12;
// Frames of encoder delay a decoder of LAME output skips, as WAV files state it.
constexpr uint16_t kMp3CodecDelay = 1393;

// The error buffer must have room for kAcmErrorChars characters, the limit the text is built with.
void Message(char16_t* error, const char16_t* format, const LFormatArg* args) {
  LFixedStringW text(error, kAcmErrorChars);
  FormatString(&text, format, args);
  text.Terminate();
}

// The usual ADPCM block: 256 bytes per channel at up to 11025 Hz, doubling
// with the rate up to 1024.
uint16_t DefaultAdpcmBlock(uint32_t rate, uint16_t channels) {
  // At 22050 Hz in stereo this gives 512 * 2 = 1024 bytes; at 44100 Hz in mono it also gives 1024.
  uint32_t perChannel = rate <= 11025 ? 256 : rate <= 22050 ? 512 : 1024;
  return static_cast<uint16_t>(perChannel * channels);
}

// A stream may be used only after Open has returned true; after a failed Open it can only be
// deleted.
class LLavcWavEncoder final : public LAcmCodecStream {
 public:
  // The libavcodec free functions accept pointers that are still null, so this also cleans up
  // after an Open that stopped halfway.
  ~LLavcWavEncoder() override {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
    CheckedFree(pending_);
  }

  bool Open(const LWavEncoderEntry& entry, const LWaveFormat& target, char16_t* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoder);
    if (!codec) {
      Message(error, u"The %s encoder is not installed.", FormatArgs(entry.name).data());
      return false;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
      Message(error, u"Out of memory for the %s encoder.", FormatArgs(entry.name).data());
      return false;
    }
    sampleFormat_ = PickSampleFormat(codec);
    if (sampleFormat_ == AV_SAMPLE_FMT_NONE) {
      Message(error, u"The %s encoder takes no 16-bit samples.", FormatArgs(entry.name).data());
      return false;
    }
    context_->sample_fmt = sampleFormat_;
    context_->sample_rate = static_cast<int>(target.sampleRate);
    av_channel_layout_default(&context_->ch_layout, target.channels);
    context_->time_base = AVRational{1, context_->sample_rate};
    const bool adpcm = entry.tag == 0x0002 || entry.tag == 0x0011;
    if (adpcm) {
      // The block size is a private option of the ADPCM encoders and has to be set before
      // avcodec_open2, which derives the frame size and block align from it.
      uint16_t block = target.blockAlign ? target.blockAlign : DefaultAdpcmBlock(target.sampleRate, target.channels);
      av_opt_set_int(context_->priv_data, "block_size", block, 0);
    }
    // The WAV record counts bytes and libavcodec bits: 16000 bytes per second become 128000 bit/s,
    // and 0 in stereo gives the same through 64000 * 2.
    if (entry.tag == 0x0055)
      context_->bit_rate = target.bytesPerSecond ? int64_t{target.bytesPerSecond} * 8 : 64000 * target.channels;
    // The rate is tested ahead of avcodec_open2 in the same condition, so a rate of 0 never
    // reaches the encoder or the division by the rate in DescribeFormat.
    if (target.sampleRate == 0 || target.sampleRate > 0x7FFFFFFF || avcodec_open2(context_, codec, nullptr) < 0) {
      Message(error, u"The %s encoder cannot take %d Hz with %d channel(s).",
              FormatArgs(entry.name, static_cast<int32_t>(target.sampleRate), static_cast<int32_t>(target.channels))
                  .data());
      return false;
    }
    // An encoder may settle on another block size than the one asked for. A caller that named a
    // size gets a refusal then, not a stream with different blocks; a size of 0 accepts whatever
    // was chosen.
    if (adpcm && target.blockAlign && context_->block_align != target.blockAlign) {
      Message(error, u"The %s encoder cannot make blocks of %d bytes.",
              FormatArgs(entry.name, static_cast<int32_t>(target.blockAlign)).data());
      return false;
    }
    // PCM-like encoders report a frame size of 0 and take any number of frames. For them 8192 is
    // just the size of the gathering buffer, not a property of the format.
    blockFrames_ = context_->frame_size;
    const bool anySize = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || blockFrames_ <= 0;
    if (anySize) blockFrames_ = 8192;
    smallLast_ = anySize || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    pending_ = static_cast<int16_t*>(CheckedMalloc(static_cast<uint64_t>(blockFrames_) * target.channels * 2));
    if (!pending_) {
      Message(error, u"Out of memory for the %s encoder.", FormatArgs(entry.name).data());
      return false;
    }
    // The record is built last because the block align, frame size and extradata it reads are
    // filled in by avcodec_open2.
    DescribeFormat(entry, target);
    return true;
  }

  const LWaveFormat& Format() const override { return format_; }
  const uint8_t* Extra() const override { return extra_; }

  // Input of any length is cut into blocks. With 505 frames per block and 500 held, a call with 10
  // frames copies 5, sends the block and keeps the other 5 for the next call.
  bool Convert(const int16_t* samples, int32_t frames, LAcmPacketTarget* out) override {
    const int channels = format_.channels;
    while (frames > 0) {
      int32_t n = std::min(frames, blockFrames_ - held_);
      std::memcpy(pending_ + static_cast<size_t>(held_) * channels, samples,
                  static_cast<size_t>(n) * channels * sizeof(int16_t));
      held_ += n;
      samples += static_cast<size_t>(n) * channels;
      frames -= n;
      // A full block leaves at once, so held_ is below blockFrames_ at the top of the loop and n
      // is at least 1.
      if (held_ == blockFrames_ && !SendPending(blockFrames_, out)) return false;
    }
    return true;
  }

  // Call it once, after the last Convert: the null frame puts the encoder into draining mode, in
  // which it takes no further input.
  bool Finish(LAcmPacketTarget* out) override {
    if (held_ > 0) {
      // Codecs of fixed blocks get the last one filled with silence; the
      // "fact" chunk keeps the true length.
      int32_t n = smallLast_ ? held_ : blockFrames_;
      // The rest of the buffer is cleared in both cases, but only the first n frames are sent.
      std::memset(pending_ + static_cast<size_t>(held_) * format_.channels, 0,
                  static_cast<size_t>(blockFrames_ - held_) * format_.channels * sizeof(int16_t));
      if (!SendPending(n, out)) return false;
    }
    return avcodec_send_frame(context_, nullptr) >= 0 && Drain(out);
  }

 private:
  // Takes the first 16-bit format in the encoder's own order, interleaved or planar; the list ends
  // with AV_SAMPLE_FMT_NONE. An encoder that states no list is given interleaved samples.
  static AVSampleFormat PickSampleFormat(const AVCodec* codec) {
    if (!codec->sample_fmts) return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) return *f;
    return AV_SAMPLE_FMT_NONE;
  }

  // The record as WAV files of these formats carry it.
  void DescribeFormat(const LWavEncoderEntry& entry, const LWaveFormat& target) {
    format_.formatTag = entry.tag;
    format_.channels = target.channels;
    format_.sampleRate = target.sampleRate;
    format_.bitsPerSample = entry.bits;
    // A missing block align or frame size counts as 1, which keeps the division below valid. A-law
    // in stereo has 2 bytes per block of one frame, so 8000 Hz gives 16000 bytes per second.
    format_.blockAlign = static_cast<uint16_t>(context_->block_align > 0 ? context_->block_align : 1);
    uint32_t perBlock = context_->frame_size > 0 ? static_cast<uint32_t>(context_->frame_size) : 1;
    // Rate × block align / frames per block, cut to whole bytes as the
    // system's own ADPCM codecs state it.
    format_.bytesPerSecond = static_cast<uint32_t>(uint64_t{target.sampleRate} * format_.blockAlign / perBlock);
    uint16_t extra = 0;
    switch (entry.tag) {
      case 0x0002:  // samples per block, the coefficient count and table
        // Extradata beyond the room in extra_ is cut off, and the extension size states what was
        // really copied.
        extra = static_cast<uint16_t>(std::min<int>(context_->extradata_size, kAcmMaxExtraBytes));
        if (context_->extradata) std::memcpy(extra_, context_->extradata, extra);
        break;
      case 0x0011:
      case 0x0031:  // samples per block
        StoreLE16(extra_, static_cast<uint16_t>(perBlock));
        extra = 2;
        break;
      case 0x0055: {
        // MP3 replaces the block-based values set above: the byte rate comes from the bit rate the
        // encoder holds after opening, and the block align is a single byte.
        format_.bytesPerSecond = static_cast<uint32_t>(context_->bit_rate / 8);
        format_.blockAlign = 1;
        // wID 1 (MPEG), flags 2 (no padding), the size of one frame, one
        // frame per block, the codec delay.
        StoreLE16(extra_, 1);
        StoreLE32(extra_ + 2, 2);
        // With 1152 frames per MP3 frame, 16000 bytes per second and 44100 Hz this is 18432000 /
        // 44100, cut to 417 bytes.
        StoreLE16(extra_ + 6, static_cast<uint16_t>(uint64_t{perBlock} * format_.bytesPerSecond / target.sampleRate));
        StoreLE16(extra_ + 8, 1);
        StoreLE16(extra_ + 10, kMp3CodecDelay);
        extra = kMp3ExtraBytes;
        break;
      }
      default: break;
    }
    format_.extensionSize = extra;
  }

  // Sends the first `frames` frames of pending_ and empties it, whether or not the encoder accepts
  // them. The frame's fields are set anew each time because av_frame_unref resets them.
  bool SendPending(int32_t frames, LAcmPacketTarget* out) {
    const int channels = format_.channels;
    frame_->nb_samples = frames;
    frame_->format = sampleFormat_;
    frame_->sample_rate = context_->sample_rate;
    if (av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) < 0) return false;
    // The buffer is sized from the sample count, format and channel layout, so those three must be
    // set before this call.
    if (av_frame_get_buffer(frame_, 0) < 0) return false;
    if (sampleFormat_ == AV_SAMPLE_FMT_S16) {
      std::memcpy(frame_->data[0], pending_, static_cast<size_t>(frames) * channels * sizeof(int16_t));
    } else {
      // Planar encoders want one array per channel. extended_data covers every channel, while data
      // has only a fixed number of pointers.
      for (int c = 0; c < channels; ++c) {
        auto* plane = reinterpret_cast<int16_t*>(frame_->extended_data[c]);
        for (int32_t i = 0; i < frames; ++i) plane[i] = pending_[static_cast<size_t>(i) * channels + c];
      }
    }
    // Timestamps count frames, in line with the time base of 1 / sample rate set in Open.
    frame_->pts = pts_;
    pts_ += frames;
    held_ = 0;
    int sent = avcodec_send_frame(context_, frame_);
    av_frame_unref(frame_);
    return sent >= 0 && Drain(out);
  }

  // Hands on every packet that is ready. EAGAIN means the encoder wants more input and EOF that
  // flushing is complete; both are normal ends.
  bool Drain(LAcmPacketTarget* out) {
    for (;;) {
      int r = avcodec_receive_packet(context_, packet_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // The target gets the packet's own memory, which is released right after the call, so it
      // must not keep the pointer. Empty packets are skipped.
      bool ok = packet_->size <= 0 || out->TakePacket(packet_->data, static_cast<uint32_t>(packet_->size));
      av_packet_unref(packet_);
      if (!ok) return false;
    }
  }

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVSampleFormat sampleFormat_ = AV_SAMPLE_FMT_S16;
  // Frames gathered before each send, and the capacity of pending_ in frames.
  int32_t blockFrames_ = 0;
  // True when the encoder accepts a final block shorter than blockFrames_.
  bool smallLast_ = false;
  int16_t* pending_ = nullptr;  // interleaved frames of the block being filled
  int32_t held_ = 0;
  int64_t pts_ = 0;
  LWaveFormat format_;
  // Only the first format_.extensionSize bytes carry data.
  uint8_t extra_[kAcmMaxExtraBytes] = {};
};

}  // namespace

// The caller owns the returned stream and must delete it.
LAcmCodecStream* OpenWavCodecEncoder(const LWaveFormat& target, char16_t* error) {
  const LWavEncoderEntry* entry = nullptr;
  for (const LWavEncoderEntry& e : kEncoders)
    if (e.tag == target.formatTag) entry = &e;
  if (!entry) {
    Message(error, u"No encoder is available for wave format 0x%04X.",
            FormatArgs(static_cast<int32_t>(target.formatTag)).data());
    return nullptr;
  }
  if (target.channels == 0 || target.channels > 255) {
    Message(error, u"The %s encoder cannot take %d channels.",
            FormatArgs(entry->name, static_cast<int32_t>(target.channels)).data());
    return nullptr;
  }
  auto* stream = CheckedNew<LLavcWavEncoder>();
  if (!stream) return nullptr;
  if (!stream->Open(*entry, target, error)) {
    delete stream;
    return nullptr;
  }
  return stream;
}

namespace {

// The rates the lists offer the block and G.711 codecs in.
constexpr uint32_t kListedRates[] = {8000, 11025, 22050, 44100};

// kbits counts 1000 bits per second, so 128 becomes a target of 16000 bytes per second.
struct LMp3Choice {
  uint32_t rate;
  uint16_t channels;
  uint16_t kbits;
};
constexpr LMp3Choice kMp3Choices[] = {
    {22050, 1, 32},  {22050, 2, 64},  {44100, 1, 64},  {44100, 1, 96},  {44100, 2, 96},  {44100, 2, 128},
    {44100, 2, 160}, {44100, 2, 192}, {44100, 2, 256}, {44100, 2, 320}, {48000, 2, 128}, {48000, 2, 192},
    {48000, 2, 256}, {48000, 2, 320},
};

// Adds the format when the encoder opens for it.
void AddListed(const LWavEncoderEntry& entry, LWaveFormat target, LAcmFormatEntry* out, int max, int* count) {
  // Once the list is full, further formats are dropped without opening an encoder.
  if (*count >= max) return;
  // The reason for a refusal is discarded: a format that does not open is just left out of the
  // list.
  char16_t error[kAcmErrorChars];
  LAcmCodecStream* stream = OpenWavCodecEncoder(target, error);
  if (!stream) return;
  // The count grows only after a successful open, so the entries have no gaps.
  LAcmFormatEntry& e = out[(*count)++];
  e = LAcmFormatEntry{};
  // Format() refers to memory inside the stream, so the record is copied before the stream is
  // deleted.
  e.format = stream->Format();
  delete stream;
  LFixedStringW name(e.codecName, 48);
  name.Append(entry.name);
  name.Terminate();
  const char16_t* layout = target.channels == 1 ? u"Mono" : u"Stereo";
  LFixedStringW text(e.description, 64);
  auto rate = static_cast<int32_t>(target.sampleRate);
  if (entry.tag == 0x0055)
    FormatString(&text, u"%d kBit/s, %d Hz, %s",
                 FormatArgs(static_cast<int32_t>(target.bytesPerSecond * 8 / 1000), rate, layout).data());
  else if (entry.bits == 0)
    FormatString(&text, u"%d Hz, %s", FormatArgs(rate, layout).data());
  else
    FormatString(&text, u"%d Hz, %d Bit, %s", FormatArgs(rate, static_cast<int32_t>(entry.bits), layout).data());
  text.Terminate();
}

}  // namespace

int ListWavCodecFormats(LAcmFormatEntry* out, int max) {
  int count = 0;
  for (const LWavEncoderEntry& entry : kEncoders) {
    // A missing encoder is skipped with all its formats before any stream is tried.
    if (!avcodec_find_encoder_by_name(entry.encoder)) continue;
    LWaveFormat target;
    target.formatTag = entry.tag;
    if (entry.tag == 0x0055) {
      for (const LMp3Choice& c : kMp3Choices) {
        target.sampleRate = c.rate;
        target.channels = c.channels;
        target.bytesPerSecond = c.kbits * 1000u / 8;
        AddListed(entry, target, out, max, &count);
      }
      continue;
    }
    for (uint32_t rate : kListedRates) {
      for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        if (entry.tag == 0x0031 && (rate != 8000 || channels != 1)) continue;  // libgsm's only format
        target.sampleRate = rate;
        target.channels = channels;
        AddListed(entry, target, out, max, &count);
      }
    }
  }
  return count;
}
