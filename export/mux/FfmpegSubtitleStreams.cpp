/*
 * Turns the events of a subtitle list into packets of libavcodec subtitle streams. Add, called
 * before the multiplexer's header is written, opens one encoder and one stream for each entry the
 * container can carry. WriteDue is then called as pictures advance; it picks the events that have
 * started and WriteEvent encodes each into a shared buffer and hands the packet to the caller's
 * mux function. The list is borrowed and its written marks record progress, so it must outlive
 * this object's use and its events must not move.
 */
#include "export/mux/FfmpegSubtitleStreams.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <string>

#include "base/text/CharsetConversion.h"

namespace {

// Size of the one buffer that all streams encode into; its bytes are copied into a packet before
// the next event is encoded.
constexpr size_t kEncodeRoom = 900000;
// One event's text in UTF-8 is held to this many bytes.
constexpr int kMostTextBytes = 260;

// A UTF-16 unit needs at most 3 UTF-8 bytes, and one byte is added for the terminator: 5 units get
// a buffer of 16. The limit caps that buffer, SIZE_MAX meaning no cap. The string is then cut at
// its first zero byte.
std::string Utf8(const std::u16string& wide, size_t limit) {
  std::string out(std::min(wide.size() * 3 + 1, limit), '\0');
  if (out.empty()) return out;
  WideToUtf8N(out.data(), wide.c_str(), static_cast<int>(out.size()));
  out.resize(std::strlen(out.c_str()));
  return out;
}

// libavcodec's text and SSA encoders need a script header to read their
// events against; an entry without one gets this one.
std::string DefaultSsaHeader(int32_t width, int32_t height) {
  // The play resolution equals the picture size, so script units are picture pixels. The style
  // must keep the name Default, because DialogueLine refers to it.
  return "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: " + std::to_string(width) +
         "\r\nPlayResY: " + std::to_string(height) +
         "\r\n\r\n[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
         "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
         "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\nStyle: Default,Arial,16,&Hffffff,&Hffffff,&H0,"
         "&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, "
         "MarginL, MarginR, MarginV, Effect, Text\r\n";
}

AVCodecID CodecOfKind(int32_t kind) {
  switch (kind) {
    case kFfmpegSubtitleText: return AV_CODEC_ID_TEXT;
    case kFfmpegSubtitleSsa: return AV_CODEC_ID_ASS;
    default: return AV_CODEC_ID_DVD_SUBTITLE;
  }
}

// The event line libavcodec's text encoders read: ReadOrder, Layer,
// Style, Name, margins, Effect, then the text with line breaks as "\N".
std::string DialogueLine(const std::u16string& text) {
  // Carriage returns are dropped and each line feed becomes \N, so "Hi", CR, LF, "you" ends as
  // "0,0,Default,,0,0,0,,Hi\Nyou". The length cap applies before this, so the finished line can be
  // longer.
  std::string utf8 = Utf8(text, kMostTextBytes);
  std::string line = "0,0,Default,,0,0,0,,";
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r') continue;
    if (utf8[i] == '\n') line += "\\N";
    else line += utf8[i];
  }
  return line;
}

}  // namespace

// Owns the codec context. The entry belongs to the caller's list and the stream to the format
// context.
struct LFfmpegSubtitleStreams::LStream {
  LFfmpegSubtitleEntry* entry = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  ~LStream() {
    avcodec_free_context(&codec);
  }
};

LFfmpegSubtitleStreams::LFfmpegSubtitleStreams() = default;
LFfmpegSubtitleStreams::~LFfmpegSubtitleStreams() = default;

int32_t LFfmpegSubtitleStreams::Count() const { return static_cast<int32_t>(streams_.size()); }

// Skipped entries leave no gap, so stream index i need not be entry i of the list; callers should
// loop up to Count. Streams opened before a failure stay in the list.
bool LFfmpegSubtitleStreams::Add(AVFormatContext* format, LFfmpegSubtitleList* list, int32_t width, int32_t height) {
  if (!format || !list || width <= 0 || height <= 0) return false;
  width_ = width;
  height_ = height;
  encoded_.resize(kEncodeRoom);
  for (LFfmpegSubtitleEntry& entry : *list) {
    // Zero means the container certainly lacks the codec. A negative answer means libavformat does
    // not know, and the stream is tried.
    const AVCodecID id = CodecOfKind(entry.kind);
    // A container that cannot carry the kind (AVI, FLV ...) goes without it.
    if (avformat_query_codec(format->oformat, id, FF_COMPLIANCE_NORMAL) == 0) continue;
    const AVCodec* encoder = avcodec_find_encoder(id);
    if (!encoder) return false;
    auto s = std::make_unique<LStream>();
    s->entry = &entry;
    s->codec = avcodec_alloc_context3(encoder);
    if (!s->codec) return false;
    AVCodecContext* c = s->codec;
    c->codec_type = AVMEDIA_TYPE_SUBTITLE;
    c->time_base = AVRational{1, 1000};
    c->width = width;
    c->height = height;
    c->thread_count = 1;  // subtitle encoders run on one thread
    if (id != AV_CODEC_ID_DVD_SUBTITLE) {
      std::string header = entry.header.empty() ? DefaultSsaHeader(width, height) : Utf8(entry.header, SIZE_MAX);
      // Allocated with libavutil because the codec context frees it. The extra zero byte ends the
      // text but is not counted in the size.
      c->subtitle_header = static_cast<uint8_t*>(av_mallocz(header.size() + 1));
      if (!c->subtitle_header) return false;
      std::memcpy(c->subtitle_header, header.data(), header.size());
      c->subtitle_header_size = static_cast<int>(header.size());
    }
    if (avcodec_open2(c, encoder, nullptr) < 0) {
      avcodec_free_context(&s->codec);
      return false;
    }
    s->stream = avformat_new_stream(format, nullptr);
    if (!s->stream || avcodec_parameters_from_context(s->stream->codecpar, c) < 0) return false;
    // Ids start at 2 and follow the streams really added, not the list positions.
    s->stream->id = static_cast<int>(streams_.size()) + 2;
    s->stream->time_base = AVRational{1, 1000};
    if (streams_.empty()) s->stream->disposition |= AV_DISPOSITION_DEFAULT;
    if (!entry.name.empty()) av_dict_set(&s->stream->metadata, "title", Utf8(entry.name, kMostTextBytes).c_str(), 0);
    streams_.push_back(std::move(s));
  }
  return true;
}

// An event without pixels, or one the encoder makes nothing of, is passed
// over; false only when the multiplexer refused the packet.
bool LFfmpegSubtitleStreams::WriteEvent(LStream& s, LFfmpegSubtitleEvent& event,
                                        const std::function<bool(AVPacket*)>& mux) {
  const bool bitmap = s.codec->codec_id == AV_CODEC_ID_DVD_SUBTITLE;
  // The rectangle, palette and text line all live on the stack; that is enough because the encode
  // call finishes with them before this method returns.
  AVSubtitleRect rect{};
  AVSubtitleRect* rects[1] = {&rect};
  AVSubtitle sub{};
  sub.start_display_time = 0;
  // A negative duration becomes 0 and one too long for 32 bits is held at the largest value.
  sub.end_display_time = static_cast<uint32_t>(std::clamp<int64_t>(event.durationMs, 0, UINT32_MAX));
  sub.num_rects = 1;
  sub.rects = rects;
  sub.pts = av_rescale_q(event.startMs, AVRational{1, 1000}, AV_TIME_BASE_Q);
  uint32_t palette[16];
  std::string line;
  if (bitmap) {
    // The buffer must hold stride times height bytes, computed in size_t, or the encoder would
    // read past its end.
    if (event.image.empty() || event.imageWidth <= 0 || event.imageHeight <= 0 || event.imageStride < event.imageWidth ||
        event.image.size() < size_t(event.imageStride) * size_t(event.imageHeight))
      return true;
    sub.format = 0;
    rect.type = SUBTITLE_BITMAP;
    rect.x = event.left;
    rect.y = std::max(event.top, 2);
    // The area inside the margins, never more than the pixels given.
    rect.w = std::min(width_ - event.right - event.left, event.imageWidth);
    rect.h = std::min(height_ - event.bottom - event.top, event.imageHeight);
    if (rect.w <= 0 || rect.h <= 0) return true;
    rect.data[0] = event.image.data();
    rect.linesize[0] = event.imageStride;
    // All sixteen entries are opaque; the four in use have blue values 0, 15, 30 and 45.
    for (uint32_t i = 0; i < 16; ++i) palette[i] = 0xFF000000u | (15 * i);
    rect.data[1] = reinterpret_cast<uint8_t*>(palette);
    rect.nb_colors = 4;
  } else {
    sub.format = 1;
    rect.type = SUBTITLE_ASS;
    line = DialogueLine(event.text);
    rect.ass = line.data();
  }
  const int size = avcodec_encode_subtitle(s.codec, encoded_.data(), static_cast<int>(encoded_.size()), &sub);
  if (size <= 0) return true;
  if (bitmap) {
    // The contrast command of the unit: full contrast for the text colours.
    static constexpr uint8_t kContrast[6] = {0x03, 0x03, 0x7F, 0x04, 0xF0, 0x00};
    // The search ends at size because the buffer still holds older bytes beyond it. The two bytes
    // are replaced in place, so the unit keeps its length; a unit without the sequence goes out
    // unchanged.
    auto at = std::search(encoded_.begin(), encoded_.begin() + size, std::begin(kContrast), std::end(kContrast));
    if (at != encoded_.begin() + size) {
      at[4] = 0xF8;
      at[5] = 0x80;
    }
  }
  AVPacket* packet = av_packet_alloc();
  if (!packet) return false;
  bool ok = av_new_packet(packet, size) >= 0;
  if (ok) {
    std::memcpy(packet->data, encoded_.data(), static_cast<size_t>(size));
    // Writing the header may have changed the stream's time base from the 1/1000 set in Add, so
    // the milliseconds are converted to whatever it is now.
    packet->pts = packet->dts = av_rescale_q(event.startMs, AVRational{1, 1000}, s.stream->time_base);
    packet->duration = av_rescale_q(event.durationMs, AVRational{1, 1000}, s.stream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = s.stream->index;
    ok = mux(packet);
  }
  av_packet_free(&packet);
  return ok;
}

bool LFfmpegSubtitleStreams::WriteDue(int32_t index, int64_t timeMs, const std::function<bool(AVPacket*)>& mux) {
  if (index < 0 || index >= Count()) return false;
  LStream& s = *streams_[static_cast<size_t>(index)];
  // SSA writes every event due; the other kinds one event a picture.
  const bool every = s.codec->codec_id == AV_CODEC_ID_ASS;
  for (LFfmpegSubtitleEvent& event : s.entry->events) {
    // Relies on the events being sorted by start time; an early event placed after a later one
    // would wait for it.
    if (event.startMs > timeMs) break;  // in time order: the rest is later
    if (event.written) continue;
    // Marked before encoding, so an event that is skipped or refused is not tried again. With text
    // events at 0 and 500 ms and pictures at 600 and 640 ms, the first picture writes one event
    // and the second the other.
    event.written = true;
    if (!WriteEvent(s, event, mux)) return false;
    if (!every) break;
  }
  return true;
}
