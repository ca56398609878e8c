/*
 * Reads a media file through libavformat and hands out its compressed packets as samples timed in
 * 100 ns units. CreateLavfSourceReader opens and probes the file, then gives the format context to
 * the reader, which closes it when destroyed. Describe turns a stream's codec parameters into a
 * media type, and ReadSample pulls the next wanted packet and has MakeSample copy it. Both rely on
 * ParameterSets, which converts a stream's avcC or hvcC header to start-code form and keeps the
 * result. The format context and its read position are shared by all streams, so a seek or a read
 * for one stream moves the others too.
 */
#include "media/mediafoundation/LavfSourceReader.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "base/containers/CheckedAlloc.h"
#include "media/mediafoundation/MfParameterSets.h"
#include "media/mediafoundation/MfRole.h"
#include "media/mediafoundation/MfSourceReaderRole.h"
#include "platform/NativePath.h"

namespace {

constexpr AVRational kHundredNs = {1, 10000000};

// Zero means that the codec has no entry here; Describe then falls back to the container's own
// codec tag.
uint32_t VideoSubtype(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_H264: return MfFourCC("H264");
    case AV_CODEC_ID_HEVC: return MfFourCC("HEVC");
    case AV_CODEC_ID_MPEG4: return MfFourCC("MP4V");
    case AV_CODEC_ID_MPEG2VIDEO: return kMfSubtypeMpeg2;
    case AV_CODEC_ID_MPEG1VIDEO: return MfFourCC("MPG1");
    case AV_CODEC_ID_MJPEG: return MfFourCC("MJPG");
    case AV_CODEC_ID_DVVIDEO: return MfFourCC("dvsd");
    case AV_CODEC_ID_VC1: return MfFourCC("WVC1");
    case AV_CODEC_ID_WMV1: return MfFourCC("WMV1");
    case AV_CODEC_ID_WMV2: return MfFourCC("WMV2");
    case AV_CODEC_ID_WMV3: return MfFourCC("WMV3");
    case AV_CODEC_ID_VP8: return MfFourCC("VP80");
    case AV_CODEC_ID_VP9: return MfFourCC("VP90");
    case AV_CODEC_ID_AV1: return MfFourCC("AV01");
    default: return 0;
  }
}

// Zero for an unlisted codec, and Describe has no fallback for audio, so the subtype stays zero.
// MP1 and MP2 share one subtype, as do AC-3 and E-AC-3, so the subtype alone does not tell them
// apart.
uint32_t AudioSubtype(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_AAC: return kMfAudioAac;
    case AV_CODEC_ID_MP3: return kMfAudioMp3;
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2: return kMfAudioMpeg;
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3: return kMfAudioDolbyAc3;
    case AV_CODEC_ID_WMAV2: return kMfAudioWma2;
    case AV_CODEC_ID_WMAPRO: return kMfAudioWmaPro;
    case AV_CODEC_ID_WMALOSSLESS: return kMfAudioWmaLossless;
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_U8: return kMfAudioPcm;
    case AV_CODEC_ID_VORBIS: return kMfAudioVorbis;
    case AV_CODEC_ID_OPUS: return kMfAudioOpus;
    default: return 0;
  }
}

class LLavfSourceReader final : public LMfSourceReaderRole {
 public:
  // Takes over the format context. The allocations here can fail without stopping the constructor,
  // so IsUsable has to be asked before any other method is called.
  explicit LLavfSourceReader(AVFormatContext* format) : format_(format) {
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      AVMediaType kind = format_->streams[i]->codecpar->codec_type;
      if (kind == AVMEDIA_TYPE_VIDEO && firstVideo_ < 0) firstVideo_ = static_cast<int32_t>(i);
      if (kind == AVMEDIA_TYPE_AUDIO && firstAudio_ < 0) firstAudio_ = static_cast<int32_t>(i);
    }
    // The extra element keeps the request above zero bytes for a file without streams. Every
    // stream starts out selected.
    selected_ = static_cast<bool*>(CheckedMalloc(format_->nb_streams + 1));
    if (selected_) std::memset(selected_, 1, format_->nb_streams + 1);
    // The block at index nb_streams is never filled: ParameterSets returns it for streams that
    // have nothing to convert.
    sets_ = new (std::nothrow) LAnnexBBlock[format_->nb_streams + 1];
    if (!sets_) ReportAllocationFailure();
    packet_ = av_packet_alloc();
  }
  // Also runs for a reader that failed IsUsable, so a member may still be null here.
  ~LLavfSourceReader() override {
    av_packet_free(&packet_);
    delete[] sets_;
    CheckedFree(selected_);
    avformat_close_input(&format_);
  }
  bool IsUsable() const { return selected_ && sets_ && packet_; }

  // Deselecting does not stop the demultiplexer from reading a stream; ReadSample drops its
  // packets as they come.
  int32_t SetStreamSelection(int32_t stream, bool selected) override {
    if (stream == kMfAllStreams) {
      std::memset(selected_, selected ? 1 : 0, format_->nb_streams);
      return kMfOk;
    }
    int32_t index = Resolve(stream);
    if (index < 0) return kMfInvalidStream;
    selected_[index] = selected;
    return kMfOk;
  }

  int32_t GetCurrentMediaType(int32_t stream, LMfMediaType* type) override { return Describe(stream, type); }
  // A stream has exactly one native type, at index 0, and it is also the current type, since
  // nothing is decoded or converted here.
  int32_t GetNativeMediaType(int32_t stream, uint32_t index, LMfMediaType* type) override {
    return index == 0 ? Describe(stream, type) : kMfNoMoreTypes;
  }
  // Compares the subtype alone and stores nothing: a type that differs only in size or rate is
  // accepted without any effect on the samples.
  int32_t SetCurrentMediaType(int32_t stream, const LMfMediaType& type) override {
    LMfMediaType native;
    int32_t result = Describe(stream, &native);
    if (result != kMfOk) return result;
    return native.subtype == type.subtype ? kMfOk : kMfInvalidMediaType;  // compressed types only
  }

  int32_t GetDuration(int64_t* duration) override {
    // libavformat counts the duration in microseconds, hence the factor of ten below: 2,500,000
    // becomes 25,000,000 units of 100 ns. An unknown duration leaves the output untouched.
    if (format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) return kMfAttributeNotFound;
    *duration = format_->duration * 10;
    return kMfOk;
  }

  // The position is in 100 ns units, counted from the start of the file. Zero and negative
  // positions mean the start, and when the special seek for them fails, they go on through the
  // ordinary path.
  int32_t SetCurrentPosition(int64_t position) override {
    int64_t start = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
    // The start itself takes everything, packets before the first shown one
    // (encoder priming) included, where the demultiplexer can go there.
    if (position <= 0 && avformat_seek_file(format_, -1, INT64_MIN, INT64_MIN + 1, INT64_MIN + 1, 0) >= 0) return kMfOk;
    // Packet timestamps include the container's start time, so it is added after the change to
    // microseconds: position 20,000,000 with a start of 1,400,000 gives 3,400,000.
    int64_t target = (position > 0 ? position / 10 : 0) + start;
    // In the stream's own time base, rounded down: libavformat rounds a
    // time in the second half of a frame up to the next frame, and a key
    // frame there would be taken for one before the target.
    int index = av_find_default_stream_index(format_);
    // With stream -1, av_seek_frame takes the target in AV_TIME_BASE units, so no conversion is
    // needed.
    if (index < 0) return av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD) >= 0 ? kMfOk : kMfFail;
    AVRational base = format_->streams[index]->time_base;
    // In a time base of 1/25, a target of 1,020,000 microseconds is 25.5 ticks and becomes 25;
    // rounding to the nearest would give 26, which lies after the target.
    int64_t stamp = av_rescale_q_rnd(target, AVRational{1, AV_TIME_BASE}, base, AV_ROUND_DOWN);
    // The backward flag asks for a key frame at or before the stamp, so the samples that follow
    // can be earlier than the requested position.
    return av_seek_frame(format_, index, stamp, AVSEEK_FLAG_BACKWARD) >= 0 ? kMfOk : kMfFail;
  }

  // The end of the file is a success with kMfReaderEndOfStream set and no sample, so callers must
  // check the flags or the pointer, not just the result. The reader keeps no pointer to a returned
  // sample; it belongs to the caller.
  int32_t ReadSample(int32_t stream, uint32_t* flags, LMfSample** sample) override {
    *flags = 0;
    *sample = nullptr;
    // Here -1 stands for any stream, which is why a failed Resolve has to be told apart from
    // kMfAllStreams on the next line.
    int32_t wanted = stream == kMfAllStreams ? -1 : Resolve(stream);
    if (stream != kMfAllStreams && wanted < 0) return kMfInvalidStream;
    for (;;) {
      int got = av_read_frame(format_, packet_);
      if (got == AVERROR_EOF) {
        *flags = kMfReaderEndOfStream;
        return kMfOk;
      }
      if (got < 0) {
        *flags = kMfReaderError;
        return kMfFail;
      }
      int32_t index = packet_->stream_index;
      // Skipped packets are dropped, not queued: reading the video stream by number loses the
      // audio packets in between. Asking for a deselected stream skips everything up to the end of
      // the file.
      if ((wanted >= 0 && index != wanted) || !selected_[index]) {
        av_packet_unref(packet_);
        continue;
      }
      LMfSample* out = MakeSample(index);
      // MakeSample has copied the data, so the packet is emptied whether or not that worked, ready
      // for the next av_read_frame.
      av_packet_unref(packet_);
      if (!out) return kMfFail;
      *sample = out;
      return kMfOk;
    }
  }

 private:
  // Maps the first-video and first-audio selectors or a plain index to a stream index. A file
  // without such a stream gives -1, just as an index out of range does.
  int32_t Resolve(int32_t stream) const {
    if (stream == kMfFirstVideoStream) return firstVideo_;
    if (stream == kMfFirstAudioStream) return firstAudio_;
    return stream >= 0 && static_cast<unsigned>(stream) < format_->nb_streams ? stream : -1;
  }

  // The parameter sets of an avcC or hvcC stream (empty for others).
  const LAnnexBBlock& ParameterSets(int32_t index, int32_t* lengthSize) {
    const AVCodecParameters* p = format_->streams[index]->codecpar;
    *lengthSize = 0;
    // An avcC or hvcC header begins with version byte 1, while extradata already in start-code
    // form begins with 0 and leaves here with the empty block and a length size of zero.
    if (!p->extradata || p->extradata_size < 7 || p->extradata[0] != 1) return sets_[format_->nb_streams];
    if (p->codec_id == AV_CODEC_ID_H264) {
      *lengthSize = AvccNalLengthSize(p->extradata, static_cast<uint64_t>(p->extradata_size));
      // Converted on first use and kept for later packets. While the block has no data, each call
      // tries the conversion again.
      if (!sets_[index].data) ConvertAvccToAnnexB(p->extradata, static_cast<uint64_t>(p->extradata_size), &sets_[index]);
    } else if (p->codec_id == AV_CODEC_ID_HEVC) {
      *lengthSize = HvccNalLengthSize(p->extradata, static_cast<uint64_t>(p->extradata_size));
      if (!sets_[index].data) ConvertHvccToAnnexB(p->extradata, static_cast<uint64_t>(p->extradata_size), &sets_[index]);
    }
    return sets_[index];
  }

  // Frame rate, aspect ratio, rotation and language are written only when the stream has them, so
  // the caller should pass a fresh type or old values remain.
  int32_t Describe(int32_t stream, LMfMediaType* type) {
    int32_t index = Resolve(stream);
    if (index < 0) return kMfInvalidStream;
    const AVStream* st = format_->streams[index];
    const AVCodecParameters* p = st->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
      type->major = kMfMajorVideo;
      type->subtype = VideoSubtype(p->codec_id);
      if (!type->subtype) type->subtype = p->codec_tag;
      type->width = static_cast<uint32_t>(p->width);
      type->height = static_cast<uint32_t>(p->height);
      // The average rate comes first and r_frame_rate only stands in when it is unknown; with
      // neither, the type keeps its own values.
      AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
      if (rate.num > 0 && rate.den > 0) {
        type->frameRateNum = static_cast<uint32_t>(rate.num);
        type->frameRateDen = static_cast<uint32_t>(rate.den);
      }
      if (p->sample_aspect_ratio.num > 0 && p->sample_aspect_ratio.den > 0) {
        type->aspectNum = static_cast<uint32_t>(p->sample_aspect_ratio.num);
        type->aspectDen = static_cast<uint32_t>(p->sample_aspect_ratio.den);
      }
      if (const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        // libavutil gives the angle counterclockwise; the minus sign makes it clockwise.
        double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        // Rounds to the nearest degree away from zero, then wraps into 0 to 359: a matrix angle of
        // 90 becomes -90, then -90.5, is cut to -90 and ends as 270.
        int32_t r = static_cast<int32_t>(degrees < 0 ? degrees - 0.5 : degrees + 0.5) % 360;
        type->rotation = static_cast<uint32_t>(r < 0 ? r + 360 : r);
      }
      if (p->codec_id == AV_CODEC_ID_H264) {
        // libavcodec keeps its constrained and intra flags above the low byte, so constrained
        // baseline, 578, is cut to 66. An unknown profile is negative and becomes 0.
        type->profile = p->profile > 0 ? static_cast<uint32_t>(p->profile & 0xFF) : 0;
        type->level = p->level > 0 ? static_cast<uint32_t>(p->level) : 0;
      }
      int32_t lengthSize = 0;
      const LAnnexBBlock& sets = ParameterSets(index, &lengthSize);
      // When sets were converted, the original avcC or hvcC block is not passed on, because the
      // samples no longer have length prefixes. HEVC then gets no header at all and depends on the
      // sets before its key frames.
      if (sets.size) {
        // Start-code streams: the sets travel as the sequence header (H.264) and in band.
        if (p->codec_id == AV_CODEC_ID_H264 && !type->SetSequenceHeader(sets.data, static_cast<uint32_t>(sets.size)))
          return kMfFail;
      } else if (p->extradata_size > 0 &&
                 !type->SetUserData(p->extradata, static_cast<uint32_t>(p->extradata_size))) {
        return kMfFail;
      }
      return kMfOk;
    }
    // Subtitle, data and other streams are described successfully, but with no major type.
    if (p->codec_type != AVMEDIA_TYPE_AUDIO) {
      type->major = kMfMajorNone;
      return kMfOk;
    }
    type->major = kMfMajorAudio;
    type->subtype = AudioSubtype(p->codec_id);
    type->samplesPerSecond = static_cast<uint32_t>(p->sample_rate);
    type->channels = static_cast<uint32_t>(p->ch_layout.nb_channels);
    int bits = av_get_bits_per_sample(p->codec_id);
    // Compressed codecs have no fixed sample size and give 0, so the container's value is used
    // next and 16 last. 24-bit PCM gives 24 directly.
    type->bitsPerSample = static_cast<uint32_t>(bits > 0 ? bits : p->bits_per_coded_sample > 0 ? p->bits_per_coded_sample : 16);
    type->blockAlignment = static_cast<uint32_t>(p->block_align);
    type->avgBytesPerSecond = static_cast<uint32_t>(p->bit_rate / 8);
    if (const AVDictionaryEntry* language = av_dict_get(st->metadata, "language", nullptr, 0))
      NativeToWide(language->value, type->language, 261);
    if (p->codec_id == AV_CODEC_ID_AAC && p->extradata_size > 0) {
      // The platform's AAC user data: the 12-byte wave-info header, then the config.
      uint32_t n = static_cast<uint32_t>(p->extradata_size) + 12;
      auto* info = static_cast<uint8_t*>(CheckedMalloc(n));
      if (!info) return kMfFail;
      // A 2-byte config makes a block of 14 bytes, above the 13-byte limit up to which
      // LMfAudioDecoder adds this header itself, so the header is not added twice.
      std::memset(info, 0, 12);
      std::memcpy(info + 12, p->extradata, static_cast<size_t>(p->extradata_size));
      bool ok = type->SetUserData(info, n);
      CheckedFree(info);
      if (!ok) return kMfFail;
    } else if (p->extradata_size > 0 && !type->SetUserData(p->extradata, static_cast<uint32_t>(p->extradata_size))) {
      return kMfFail;
    }
    return kMfOk;
  }

  // Copies the current packet into a new sample, or returns null when memory is short or the data
  // would not fit a 32-bit length.
  LMfSample* MakeSample(int32_t index) {
    const AVStream* st = format_->streams[index];
    int32_t lengthSize = 0;
    const LAnnexBBlock& sets = ParameterSets(index, &lengthSize);
    const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    const uint64_t size = static_cast<uint64_t>(packet_->size);
    uint64_t bytes = size;
    // The size is worked out first so that the buffer can be allocated once. Key frames get the
    // parameter sets in front, so that decoding can begin at any of them after a seek.
    if (sets.size) bytes = AnnexBPacketSize(packet_->data, size, lengthSize, key ? sets.size : 0);
    if (bytes == 0 && size > 0) bytes = size;  // not length-prefixed after all: as it is
    LMfMediaBuffer* buffer = bytes <= UINT32_MAX ? MfCreateMemoryBuffer(static_cast<uint32_t>(bytes)) : nullptr;
    LMfSample* sample = buffer ? CheckedNew<LMfSample>() : nullptr;
    if (!sample) {
      if (buffer) buffer->Release();
      return nullptr;
    }
    uint8_t* out = nullptr;
    uint32_t capacity = 0;
    buffer->Lock(&out, &capacity, nullptr);
    uint64_t written = sets.size ? WriteAnnexBPacket(packet_->data, size, lengthSize, key ? sets.data : nullptr,
                                                     key ? sets.size : 0, out, capacity)
                                 : 0;
    // Reached with zero for streams without sets and for packets that could not be converted; both
    // are copied unchanged. The buffer was sized for the converted form, so the raw size is
    // checked against it first.
    if (written == 0 && size <= capacity) {
      if (size) std::memcpy(out, packet_->data, size);
      written = size;
    }
    buffer->Unlock();
    buffer->SetCurrentLength(static_cast<uint32_t>(written));
    sample->SetBuffer(buffer);
    buffer->Release();
    sample->hasTime = packet_->pts != AV_NOPTS_VALUE;
    // A pts of 3003 in a time base of 1/90000 becomes 333667, rounded to the nearest unit.
    sample->time = sample->hasTime ? av_rescale_q(packet_->pts, st->time_base, kHundredNs) : 0;
    // The decode time is kept apart from the presentation time because the two differ when frames
    // are stored out of display order.
    sample->hasDecodeTime = packet_->dts != AV_NOPTS_VALUE;
    sample->decodeTime = sample->hasDecodeTime ? av_rescale_q(packet_->dts, st->time_base, kHundredNs) : 0;
    sample->duration = packet_->duration > 0 ? av_rescale_q(packet_->duration, st->time_base, kHundredNs) : 0;
    sample->keyFrame = key;
    return sample;
  }

  AVFormatContext* format_;
  int32_t firstVideo_ = -1;
  int32_t firstAudio_ = -1;
  bool* selected_ = nullptr;
  LAnnexBBlock* sets_ = nullptr;  // per stream, and an empty one at the end
  // One packet reused for every read; it holds data only while ReadSample is working on it.
  AVPacket* packet_ = nullptr;
};

}  // namespace

// The caller owns the returned reader. Every failure reports the same kMfFail, set up front so
// that the early returns need not touch it.
LMfSourceReaderRole* CreateLavfSourceReader(const char16_t* path, int32_t* result) {
  *result = kMfFail;
  LNativePath native(path);
  if (!native.ok()) return nullptr;
  AVFormatContext* format = nullptr;
  // On failure avformat_open_input frees the context itself, so there is nothing to close.
  if (avformat_open_input(&format, native.c_str(), nullptr, nullptr) < 0) return nullptr;
  if (avformat_find_stream_info(format, nullptr) < 0) {
    avformat_close_input(&format);
    return nullptr;
  }
  LLavfSourceReader* reader = new (std::nothrow) LLavfSourceReader(format);
  if (!reader) {
    ReportAllocationFailure();
    avformat_close_input(&format);
    return nullptr;
  }
  // The reader owns the context by now, so deleting it also closes the file; closing it here as
  // well would free it twice.
  if (!reader->IsUsable()) {
    delete reader;
    return nullptr;
  }
  *result = kMfOk;
  return reader;
}
