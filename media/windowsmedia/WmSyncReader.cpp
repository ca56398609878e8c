/*
 * Reads ASF files with FFmpeg and hands out decoded samples, one output at a time. Open lists the
 * audio and video streams, and an output's decoder is opened when its formats are first counted or
 * its first sample is asked for. GetNextSample drains the decoder, feeds it from NextPacket and
 * wraps each frame in a counted buffer. SetRange moves the whole file, so it resets every output.
 * The outputs share one demultiplexer, one packet and one frame without a lock, so calls must not
 * overlap.
 */
#include "media/windowsmedia/WmSyncReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "platform/NativePath.h"

namespace {

constexpr AVRational kHundredNs{1, 10000000};
// Packets kept for a selected output while another output is read; past
// this the oldest go, so that one output read alone cannot fill memory.
constexpr size_t kMaxPendingPackets = 4096;

// The media type a decoded picture format is offered as; RGB24 (bottom-up,
// as the runtime gives it) for every format without a subtype of its own.
LMediaType VideoTypeFor(const AVCodecContext* c, const AVStream* s, bool* convert) {
  LMediaType t;
  t.major = LMediaMajor::kVideo;
  t.formatType = LMediaFormatType::kVideoInfo;
  AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
  // 30000/1001 frames a second gives 10000000 * 1001 / 30000 = 333667. With no usable rate it is
  // not set here, and GetNextSample takes the packet's duration when it finds none.
  if (rate.num > 0 && rate.den > 0) t.video.avgTimePerFrame = av_rescale(10000000, rate.den, rate.num);
  LBitmapHeader& b = t.video.bitmap;
  b.width = c->width;
  *convert = false;
  switch (c->pix_fmt) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
      t.subtype = kSubtypeIyuv;
      b.compression = t.subtype;
      b.bitCount = 12;
      b.height = c->height;
      break;
    case AV_PIX_FMT_YUYV422:
      t.subtype = kSubtypeYuy2;
      b.compression = t.subtype;
      b.bitCount = 16;
      b.height = c->height;
      break;
    default:
      t.subtype = kSubtypeRgb24;
      b.bitCount = 24;
      b.height = c->height;  // bottom-up
      *convert = true;
      break;
  }
  b.sizeImage = uint32_t(av_image_get_buffer_size(*convert ? AV_PIX_FMT_BGR24 : c->pix_fmt, c->width, c->height, 1));
  return t;
}

LMediaType AudioTypeFor(const AVCodecContext* c) {
  LMediaType t;
  t.major = LMediaMajor::kAudio;
  t.formatType = LMediaFormatType::kWaveFormatEx;
  t.formatBytes = 18;
  LMediaWaveFormat& w = t.wave;
  w.channels = uint16_t(c->ch_layout.nb_channels);
  w.samplesPerSec = uint32_t(c->sample_rate);
  // Planar and interleaved forms of a depth are treated alike, because samples are always handed
  // out interleaved.
  switch (av_get_packed_sample_fmt(c->sample_fmt)) {
    case AV_SAMPLE_FMT_U8: w.bitsPerSample = 8; break;
    case AV_SAMPLE_FMT_S16: w.bitsPerSample = 16; break;
    default: w.bitsPerSample = 32; break;  // every other depth as float
  }
  t.subtype = w.bitsPerSample == 32 ? kSubtypeIeeeFloat : kSubtypePcm;
  w.formatTag = uint16_t(t.subtype);
  // Stereo float gives 2 * 32 / 8 = 8 bytes for one sample of both channels.
  w.blockAlign = uint16_t(w.channels * w.bitsPerSample / 8);
  // The extensible form is used so that the speaker positions can be told. The order is tested
  // first because the layout's union holds a channel mask only in some orders.
  if (c->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && w.channels > 2) {
    w.formatTag = 0xFFFE;
    t.formatBytes = 40;
    w.channelMask = uint32_t(c->ch_layout.u.mask);
  }
  return t;
}

// One sample as a number, integers scaled by their full range: -2147483648 becomes -1.0. Floats
// pass unscaled, and a format not listed gives silence.
double SampleValue(const AVFrame* f, AVSampleFormat format, int channel, int index, int channels) {
  bool planar = av_sample_fmt_is_planar(format);
  const uint8_t* base = planar ? f->extended_data[channel] : f->extended_data[0];
  // A planar channel has its own array. In interleaved stereo, sample 10 of channel 1 is at 10 * 2
  // + 1 = 21.
  int at = planar ? index : index * channels + channel;
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_S32: return reinterpret_cast<const int32_t*>(base)[at] / 2147483648.0;
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL: return reinterpret_cast<const double*>(base)[at];
    case AV_SAMPLE_FMT_S64: return double(reinterpret_cast<const int64_t*>(base)[at]) / 9223372036854775808.0;
    default: return 0.0;
  }
}

}  // namespace

void LWmBuffer::Release() {
  if (count_.fetch_sub(1) == 1) delete this;
}

// The pixels or samples belong either to a kept frame or to a malloc block; both calls accept
// null, so one destructor serves both kinds.
LWmBuffer::~LWmBuffer() {
  AVFrame* f = static_cast<AVFrame*>(frame_);
  av_frame_free(&f);
  std::free(bytes_);
}

struct LWmSyncReader::LState {
  // Has no destructor of its own: it goes into the vector while its pointers are still null, and
  // ~LState frees what they come to hold.
  struct LOutput {
    int stream = -1;
    LMediaMajor major = LMediaMajor::kNone;
    AVCodecContext* decoder = nullptr;
    bool decoderTried = false;
    int32_t decoderResult = kWmOk;
    LMediaType native;
    bool convert = false;  // pictures through the scaler into bottom-up BGR24
    SwsContext* scaler = nullptr;
    std::deque<AVPacket*> pending;
    bool flushed = false;       // the decoder was sent its end
    bool waitForKey = false;    // after a seek: packets up to a key one are skipped
    int64_t dropBefore = 0;     // 100-ns; samples ending before it are dropped
    int64_t nextAudioTime = 0;  // 100-ns; for audio without stamps
  };
  AVFormatContext* format = nullptr;
  std::vector<LOutput> outputs;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  bool fileEnded = false;
  int64_t rangeEnd = 0;  // 100-ns; 0: none

  ~LState() {
    for (LOutput& o : outputs) {
      for (AVPacket* p : o.pending) av_packet_free(&p);
      avcodec_free_context(&o.decoder);
      sws_freeContext(o.scaler);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    if (format) avformat_close_input(&format);
  }

  // Looks for the container's stream number, cut to 16 bits as GetStreamNumber gives it, not for
  // the index of the stream or output.
  LOutput* ByStream(uint16_t number) {
    for (LOutput& o : outputs)
      if (o.stream >= 0 && uint16_t(format->streams[o.stream]->id) == number) return &o;
    return nullptr;
  }

  // Opens the decoder once and remembers the outcome, so later calls get the same answer without
  // another try. The output's type is worked out here too, from the opened decoder.
  int32_t OpenDecoder(LOutput& o) {
    if (o.decoderTried) return o.decoderResult;
    o.decoderTried = true;
    const AVCodecParameters* p = format->streams[o.stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    int32_t missing = o.major == LMediaMajor::kVideo ? kWmVideoCodecNotInstalled : kWmAudioCodecNotInstalled;
    o.decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!o.decoder || avcodec_parameters_to_context(o.decoder, p) < 0) return o.decoderResult = missing;
    o.decoder->pkt_timebase = format->streams[o.stream]->time_base;
    if (avcodec_open2(o.decoder, codec, nullptr) < 0) return o.decoderResult = missing;
    // The type is built from these values, so a stream without a size, pixel format, rate or
    // channels is reported like one whose codec is missing.
    bool valid = o.major == LMediaMajor::kVideo
                     ? o.decoder->width > 0 && o.decoder->height > 0 && o.decoder->pix_fmt != AV_PIX_FMT_NONE
                     : o.decoder->sample_rate > 0 && o.decoder->ch_layout.nb_channels > 0;
    if (!valid) return o.decoderResult = missing;
    o.native = o.major == LMediaMajor::kVideo ? VideoTypeFor(o.decoder, format->streams[o.stream], &o.convert)
                                              : AudioTypeFor(o.decoder);
    return o.decoderResult = kWmOk;
  }

  // The next packet of the output: its own waiting ones first, then the
  // file's (other selected outputs keep theirs). Null at the end.
  AVPacket* NextPacket(LOutput& o) {
    if (!o.pending.empty()) {
      AVPacket* p = o.pending.front();
      o.pending.pop_front();
      return p;
    }
    while (!fileEnded) {
      if (av_read_frame(format, packet) < 0) {
        fileEnded = true;
        break;
      }
      for (LOutput& other : outputs) {
        if (other.stream != packet->stream_index) continue;
        if (&other == &o) {
          // The clone holds its own reference to the data and belongs to the caller, who must free
          // it; the shared packet is then free for the next read.
          AVPacket* own = av_packet_clone(packet);
          av_packet_unref(packet);
          return own;
        }
        // An output counts as selected once it has a decoder. Packets of the others are let go, so
        // an output opened late starts from where the file has been read to.
        if (other.decoder) {
          if (other.pending.size() >= kMaxPendingPackets) {
            av_packet_free(&other.pending.front());
            other.pending.pop_front();
          }
          other.pending.push_back(av_packet_clone(packet));
        }
      }
      av_packet_unref(packet);
    }
    return nullptr;
  }

  bool MakeVideoSample(LOutput& o, LWmSample* sample) {
    LWmBuffer* b = new (std::nothrow) LWmBuffer;
    if (!b) return false;
    if (!o.convert) {
      // The clone shares the picture data by reference: nothing is copied, and the pixels outlive
      // the unref of the shared frame in GetNextSample.
      AVFrame* kept = av_frame_clone(frame);
      if (!kept) {
        b->Release();
        return false;
      }
      b->frame_ = kept;
      int planes = o.native.subtype == kSubtypeIyuv ? 3 : 1;
      for (int i = 0; i < planes; ++i) {
        b->planes[i] = kept->data[i];
        b->strides[i] = kept->linesize[i];
        // Chroma rows round up: a picture 481 rows high has 241 of them in each chroma plane.
        int rows = i == 0 ? kept->height : (kept->height + 1) / 2;
        // Counts whole lines with their padding; a negative line size means rows stored upwards,
        // so its absolute value is used.
        b->length += uint64_t(rows) * uint64_t(kept->linesize[i] < 0 ? -kept->linesize[i] : kept->linesize[i]);
      }
    } else {
      const int w = frame->width, h = frame->height;
      // The cached scaler is reused while size and format stay the same and replaced when a frame
      // changes them.
      o.scaler = sws_getCachedContext(o.scaler, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGR24,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr);
      // Rows are padded to 4 bytes: a width of 638 needs 1914 bytes and takes 1916.
      int stride = (w * 3 + 3) & ~3;
      b->length = uint64_t(stride) * uint64_t(h);
      b->bytes_ = static_cast<uint8_t*>(std::malloc(b->length));
      if (!o.scaler || !b->bytes_) {
        b->Release();
        return false;
      }
      // Written bottom row first, as a bottom-up RGB24 buffer holds it.
      uint8_t* last[4] = {b->bytes_ + int64_t(stride) * (h - 1), nullptr, nullptr, nullptr};
      // For 640 x 480 the stride is 1920: writing starts at byte 919680 and steps back 1920 a row,
      // ending with the picture's last row at byte 0.
      int strides[4] = {-stride, 0, 0, 0};
      sws_scale(o.scaler, frame->data, frame->linesize, 0, h, last, strides);
      b->planes[0] = b->bytes_;
      b->strides[0] = stride;
    }
    sample->buffer = b;
    return true;
  }

  bool MakeAudioSample(LOutput& o, LWmSample* sample) {
    const LMediaWaveFormat& w = o.native.wave;
    const int channels = w.channels, n = frame->nb_samples;
    const AVSampleFormat f = AVSampleFormat(frame->format);
    LWmBuffer* b = new (std::nothrow) LWmBuffer;
    if (!b) return false;
    b->length = uint64_t(n) * channels * (w.bitsPerSample / 8);
    // malloc may give null for a size of 0, which would look like a failure, so at least one byte
    // is asked for.
    b->bytes_ = static_cast<uint8_t*>(std::malloc(b->length ? b->length : 1));
    // A frame whose channel count differs from the announced type is refused, since the caller
    // would split its samples wrongly.
    if (!b->bytes_ || frame->ch_layout.nb_channels != channels) {
      b->Release();
      return false;
    }
    const bool planar = av_sample_fmt_is_planar(f);
    const int bytes = w.bitsPerSample / 8;
    // Three ways to the same interleaved layout: samples already in it are copied whole, planar
    // ones of the right depth are woven together, and the other depths are converted to float one
    // by one.
    if (!planar && (w.bitsPerSample != 32 || av_get_packed_sample_fmt(f) == AV_SAMPLE_FMT_FLT)) {
      std::memcpy(b->bytes_, frame->extended_data[0], b->length);
    } else if (w.bitsPerSample != 32 || av_get_packed_sample_fmt(f) == AV_SAMPLE_FMT_FLT) {
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          std::memcpy(b->bytes_ + (int64_t(i) * channels + c) * bytes, frame->extended_data[c] + int64_t(i) * bytes,
                      size_t(bytes));
    } else {
      float* out = reinterpret_cast<float*>(b->bytes_);
      // Reached for the depths that AudioTypeFor announces as float but that are not stored as
      // float, such as 32-bit integers and doubles.
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) out[int64_t(i) * channels + c] = float(SampleValue(frame, f, c, i, channels));
    }
    b->planes[0] = b->bytes_;
    sample->buffer = b;
    return true;
  }
};

LWmSyncReader::LWmSyncReader() : state_(new LState) {}
LWmSyncReader::~LWmSyncReader() = default;

int32_t LWmSyncReader::Open(const char16_t* path, LWmSyncReader** reader) {
  *reader = nullptr;
  LNativePath native(path);
  // The demultiplexer is named outright, so FFmpeg does not probe the file for other containers.
  const AVInputFormat* asf = av_find_input_format("asf");
  if (!native.ok() || !asf) return kWmFailed;
  std::unique_ptr<LWmSyncReader> r(new (std::nothrow) LWmSyncReader);
  if (!r || !r->state_) return kWmFailed;
  LState& s = *r->state_;
  AVDictionary* options = nullptr;
  // Limits FFmpeg to local files, so the path cannot make it open a network protocol.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int opened = avformat_open_input(&s.format, native.c_str(), asf, &options);
  // Entries that the open call did not use stay in the dictionary, so it is freed whether or not
  // the call succeeded.
  av_dict_free(&options);
  if (opened < 0 || avformat_find_stream_info(s.format, nullptr) < 0) return kWmFailed;
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.packet || !s.frame) return kWmFailed;
  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    AVMediaType kind = s.format->streams[i]->codecpar->codec_type;
    if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) continue;
    // A cover picture is stored as a video stream; listed here, it could be taken for the file's
    // video.
    if (s.format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    LState::LOutput o;
    o.stream = int(i);
    o.major = kind == AVMEDIA_TYPE_VIDEO ? LMediaMajor::kVideo : LMediaMajor::kAudio;
    // Outputs are numbered apart from streams: with a data stream first, then audio and video,
    // output 0 is stream 1 and output 1 is stream 2.
    s.outputs.push_back(std::move(o));
  }
  *reader = r.release();
  return kWmOk;
}

int32_t LWmSyncReader::GetOutputCount() const { return int32_t(state_->outputs.size()); }

LMediaMajor LWmSyncReader::GetOutputMajor(int32_t output) const {
  if (output < 0 || output >= GetOutputCount()) return LMediaMajor::kNone;
  return state_->outputs[size_t(output)].major;
}

uint16_t LWmSyncReader::GetStreamNumber(int32_t output) const {
  if (output < 0 || output >= GetOutputCount()) return 0;
  return uint16_t(state_->format->streams[state_->outputs[size_t(output)].stream]->id);
}

int32_t LWmSyncReader::GetOutputFormatCount(int32_t output, int32_t* count) {
  *count = 0;
  if (output < 0 || output >= GetOutputCount()) return kWmFailed;
  // Must come before the type is asked for: GetOutputFormat has nothing to give while the output
  // has no decoder.
  int32_t result = state_->OpenDecoder(state_->outputs[size_t(output)]);
  if (result == kWmOk) *count = 1;
  return result;
}

bool LWmSyncReader::GetOutputFormat(int32_t output, int32_t index, LMediaType* type) const {
  if (output < 0 || output >= GetOutputCount() || index != 0) return false;
  const LState::LOutput& o = state_->outputs[size_t(output)];
  if (!o.decoder) return false;
  *type = o.native;
  return true;
}

bool LWmSyncReader::GetOutputProps(int32_t output, LMediaType* type) const { return GetOutputFormat(output, 0, type); }

int32_t LWmSyncReader::SetOutputProps(int32_t output, const LMediaType& type) {
  LMediaType offered;
  if (!GetOutputFormat(output, 0, &offered)) return kWmFailed;
  // Accepts the one offered type and changes nothing; another subtype is refused, as no conversion
  // is chosen here.
  return offered.subtype == type.subtype && offered.formatType == type.formatType ? kWmOk : kWmFailed;
}

bool LWmSyncReader::GetDuration(int64_t* duration) const {
  // FFmpeg counts this in microseconds, so 2.5 seconds goes from 2500000 to 25000000.
  int64_t d = state_->format->duration;
  if (d == AV_NOPTS_VALUE || d < 0) return false;
  *duration = d * 10;
  return true;
}

bool LWmSyncReader::GetAspectRatio(uint16_t stream, int32_t* x, int32_t* y) const {
  LState::LOutput* o = state_->ByStream(stream);
  if (!o) return false;
  // This is the shape of one pixel, not of the picture; a zero part means it is unknown.
  AVRational sar = state_->format->streams[o->stream]->sample_aspect_ratio;
  if (sar.num <= 0 || sar.den <= 0) return false;
  *x = sar.num;
  *y = sar.den;
  return true;
}

int32_t LWmSyncReader::SetRange(int64_t start, int64_t duration) {
  LState& s = *state_;
  if (start < 0 || duration < 0) return kWmFailed;
  int64_t target = av_rescale_q(start, kHundredNs, AV_TIME_BASE_Q);
  // Callers count from 0 but the file's stamps may not: 2 seconds in a file that starts at 0.5
  // becomes 2500000 microseconds. GetNextSample takes the same offset off again.
  if (s.format->start_time != AV_NOPTS_VALUE) target += s.format->start_time;
  // The target is also the upper limit, so the seek lands at or before it; the older call is tried
  // when this one fails.
  if (avformat_seek_file(s.format, -1, INT64_MIN, target, target, 0) < 0 &&
      av_seek_frame(s.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
    return kWmFailed;
  s.fileEnded = false;
  s.rangeEnd = duration > 0 ? start + duration : 0;
  // Queued packets and the decoders' inner frames belong to the old position. Flushing also lets a
  // decoder that was sent its end take packets again.
  for (LState::LOutput& o : s.outputs) {
    for (AVPacket* p : o.pending) av_packet_free(&p);
    o.pending.clear();
    if (o.decoder) avcodec_flush_buffers(o.decoder);
    o.flushed = false;
    o.waitForKey = o.major == LMediaMajor::kVideo;
    // The seek usually lands early; samples that end by this time are decoded but not handed out.
    o.dropBefore = start;
    o.nextAudioTime = start;
  }
  return kWmOk;
}

int32_t LWmSyncReader::GetNextSample(uint16_t stream, LWmSample* sample) {
  LState& s = *state_;
  *sample = LWmSample();
  LState::LOutput* o = s.ByStream(stream);
  if (!o || s.OpenDecoder(*o) != kWmOk) return kWmFailed;
  const AVStream* st = s.format->streams[o->stream];
  const bool video = o->major == LMediaMajor::kVideo;
  // Finished frames are taken before more input is given, because one packet may yield several
  // frames, or none until later packets arrive.
  for (;;) {
    int got = avcodec_receive_frame(o->decoder, s.frame);
    if (got == 0) {
      int64_t pts = s.frame->best_effort_timestamp;
      if (pts != AV_NOPTS_VALUE && s.format->start_time != AV_NOPTS_VALUE)
        pts -= av_rescale_q(s.format->start_time, AV_TIME_BASE_Q, st->time_base);
      // A frame without a stamp is placed at the end of the one before it, or at the range's start
      // after a seek.
      int64_t time = pts == AV_NOPTS_VALUE ? o->nextAudioTime : av_rescale_q(pts, st->time_base, kHundredNs);
      int64_t duration = video ? o->native.video.avgTimePerFrame
                               : av_rescale_q(s.frame->nb_samples, AVRational{1, s.frame->sample_rate}, kHundredNs);
      if (video && duration <= 0) duration = av_rescale_q(s.frame->pkt_duration, st->time_base, kHundredNs);
      o->nextAudioTime = time + duration;
      // With a start of 10000000 and a duration of 400000, a frame at 9600000 is dropped and one
      // at 9700000, which reaches past the start, is kept. An unknown duration counts as one tick,
      // so a frame exactly at the start stays.
      bool early = time + (duration > 0 ? duration : 1) <= o->dropBefore;
      // The end is exclusive: a frame that starts on it is already outside the range.
      bool late = s.rangeEnd > 0 && time >= s.rangeEnd;
      if (early || late) {
        av_frame_unref(s.frame);
        if (late) return kWmNoMoreSamples;
        continue;
      }
      bool made = video ? s.MakeVideoSample(*o, sample) : s.MakeAudioSample(*o, sample);
      // The sample has its own reference or copy by now, so the shared frame can be emptied for
      // the next decode.
      av_frame_unref(s.frame);
      if (!made) return kWmFailed;
      sample->time = time;
      sample->duration = duration;
      return kWmOk;
    }
    if (got == AVERROR_EOF) return kWmNoMoreSamples;
    if (got != AVERROR(EAGAIN)) return kWmFailed;
    if (o->flushed) return kWmNoMoreSamples;
    AVPacket* p = s.NextPacket(*o);
    if (!p) {
      o->flushed = true;
      // A null packet tells the decoder that no more will come; the loop then collects the frames
      // it still holds back.
      avcodec_send_packet(o->decoder, nullptr);
      continue;
    }
    // Pictures between key frames build on earlier ones that the decoder no longer has after a
    // seek.
    if (o->waitForKey && !(p->flags & AV_PKT_FLAG_KEY)) {
      av_packet_free(&p);
      continue;
    }
    o->waitForKey = false;
    // A damaged packet is dropped; the decoder goes on with the next.
    avcodec_send_packet(o->decoder, p);
    // The decoder keeps its own reference to what it needs, so this one is freed whatever the send
    // returned.
    av_packet_free(&p);
  }
}
