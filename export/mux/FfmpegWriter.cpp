/*
 * Encodes pictures, sound and subtitles with libavcodec or encoder programs and multiplexes them
 * with libavformat into one file or, for DVD, a series of VOB parts. The calls must come in order:
 * SetOutputFile, OpenVideo and OpenAudio, WriteHeader, the pictures and samples, then Finish.
 * LState holds everything; once its failed flag is set, later writes return false and Finish drops
 * the output. Packets go through Mux or MuxProgramPackets to the multiplexer, whose bytes return
 * through WritePacket to the file or the VOB parts. The openings report the format that later
 * input must have.
 */
#include "export/mux/FfmpegWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "export/encoders/AudioEncoderStreams.h"
#include "export/mp4/OutputFile.h"
#include "export/mux/FfmpegSubtitleStreams.h"
#include "export/settings/CodecNames.h"
#include "frame/VideoFrame.h"
#include "media/containers/MediaPacket.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

namespace {

constexpr int32_t kVobLimit = 1073739776;  // 524287 packs of 2048 bytes

AVCodecID CodecIdOf(int32_t storedId) {
  // AV1 is answered before the name table is asked. An id without a name, or with a name
  // libavcodec does not know, gives AV_CODEC_ID_NONE.
  if (storedId == kCodecAv1) return AV_CODEC_ID_AV1;
  const char* name = CodecNameOfId(storedId);
  const AVCodecDescriptor* d = name ? avcodec_descriptor_get_by_name(name) : nullptr;
  return d ? d->id : AV_CODEC_ID_NONE;
}

// The encoder of a stored codec id; the libraries' Vorbis before the
// experimental native one.
const AVCodec* FindEncoder(int32_t storedId) {
  if (storedId == kCodecVorbis) {
    if (const AVCodec* c = avcodec_find_encoder_by_name("libvorbis")) return c;
  }
  if (storedId == kCodecAv1) {
    for (const char* name : {"libsvtav1", "libaom-av1"})
      if (const AVCodec* c = avcodec_find_encoder_by_name(name)) return c;
  }
  // Also reached when none of the libraries named above is built in; libavcodec then picks its
  // default encoder for the codec.
  AVCodecID id = CodecIdOf(storedId);
  return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

// The encoder program of the audio codec at the chosen rate, channels and
// bit rate (written back); null when the codec has none or it did not start.
std::unique_ptr<LEncoderProgramStream> OpenProgramStream(int32_t codec, int32_t kbps, LFfmpegAudioChoice* c) {
  std::unique_ptr<LEncoderProgramStream> stream;
  if (codec == kCodecAmrNb) {
    // AMR-NB is fixed at 8000 Hz mono whatever was chosen, and 12200 bit/s stands in when no rate
    // is given. The values are written back so that the caller feeds the program in this format.
    c->sampleRate = 8000;
    c->channels = 1;
    c->bitrate = kbps > 0 ? int64_t(kbps) * 1000 : 12200;
    stream = std::make_unique<LAmrEncoderStream>(static_cast<int32_t>(c->bitrate));
  } else if (codec == kCodecAac || codec == kCodecMp3) {
    // The chosen bit rate is meant for two channels and is scaled to the real count: 128000
    // becomes 64000 for mono and stays 128000 for stereo. If nothing is left, each channel gets
    // 64000.
    int64_t bits = c->bitrate / 2 * c->channels;
    if (bits <= 0) bits = 64000 * c->channels;
    c->bitrate = bits;
    const auto programKbps = static_cast<int32_t>(bits / 1000);
    if (codec == kCodecAac)
      stream = std::make_unique<LAacEncoderStream>(c->sampleRate, c->channels, programKbps, true);
    else
      stream = std::make_unique<LMp3EncoderStream>(c->sampleRate, c->channels, programKbps);
  }
  // A program that did not start is reported as null, which lets OpenAudio fall back to libavcodec
  // where it has an encoder.
  if (stream && stream->Failed()) stream.reset();
  return stream;
}

std::u16string FolderOf(const std::u16string& path) {
  // Accepts both kinds of slash. A bare name gives the current folder, and a file directly under
  // the root gives "/" instead of an empty string.
  size_t slash = path.find_last_of(u"/\\");
  if (slash == std::u16string::npos) return u".";
  return slash == 0 ? u"/" : path.substr(0, slash);
}

std::u16string NameOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Expands a small printf-like mask by hand, so text from the settings never reaches a real format
// function. The first field takes the title and the second the part: "VTS_%02d_%d.VOB" with title
// 1 and part 2 gives "VTS_01_2.VOB". The name buffer is written only on success.
bool FormatVobName(const char16_t* mask, int32_t title, int32_t part, char16_t* name, int32_t room) {
  if (!mask || !name || room < 2) return false;
  std::u16string out;
  int32_t next = 0;
  const int32_t values[2] = {title, part};
  for (const char16_t* m = mask; *m; ++m) {
    if (*m != u'%') {
      out.push_back(*m);
      continue;
    }
    ++m;
    if (*m == u'%') {
      out.push_back(u'%');
      continue;
    }
    bool zero = false;
    if (*m == u'0') {
      zero = true;
      ++m;
    }
    // A width has at most two digits: after 12 the loop stops, so a third digit is left over and
    // fails the type test below.
    int32_t width = 0;
    while (*m >= u'0' && *m <= u'9' && width < 10) width = width * 10 + (*m++ - u'0');
    // This also catches a mask that ends after the percent sign, since the terminating zero is
    // none of the three letters.
    if (*m != u'd' && *m != u'i' && *m != u'u') return false;
    // Fields after the second print 0.
    std::string digits = std::to_string(next < 2 ? values[next] : 0);
    ++next;
    while (static_cast<int32_t>(digits.size()) < width) digits.insert(digits.begin(), zero ? '0' : ' ');
    for (char c : digits) out.push_back(static_cast<char16_t>(c));
  }
  // The result must be a plain file name: separators, colons and double dots are refused, so the
  // file stays inside the chosen folder. Using >= for the room leaves space for the terminating
  // zero.
  if (out.empty() || out == u"." || out.find(u"..") != std::u16string::npos ||
      out.find_first_of(u"/\\:") != std::u16string::npos || static_cast<int32_t>(out.size()) >= room)
    return false;
  std::copy(out.begin(), out.end(), name);
  name[out.size()] = 0;
  return true;
}

// Everything the writer holds between calls. It lives on the heap behind s_, so its address can be
// given to libavformat as the callbacks' opaque pointer.
struct LFfmpegWriter::LState {
  LExportSettings settings;
  LFFmpegEncoderParams params;
  bool enabled = false;
  std::u16string path;
  const AVOutputFormat* oformat = nullptr;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  uint8_t* ioBuffer = nullptr;
  LFileOutput output;
  bool dvd = false;

  // DVD: VOB parts inside the output folder.
  std::u16string folder;
  std::u16string mask;
  int32_t vobPart = 0;
  // Starts as a full part, so the first byte written opens the first VOB through the same test
  // that later changes parts.
  int64_t vobPosition = kVobLimit;
  std::unique_ptr<LFileOutput> vob;
  // Full paths of the parts opened so far; Finish deletes them if the export does not succeed.
  std::vector<std::u16string> vobsWritten;
  bool vobFailed = false;

  AVCodecContext* video = nullptr;
  AVStream* videoStream = nullptr;
  AVFrame* picture = nullptr;
  SwsContext* scaler = nullptr;
  int32_t width = 0, height = 0;
  // Time stamp of the last picture encoded, in the encoder's time base. Finish takes the starting
  // value to mean that no picture was written.
  int64_t lastPts = INT64_MIN;
  bool firstFrameWritten = false;

  AVCodecContext* audio = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* samples = nullptr;
  // AAC (first), and MP3 or AMR-NB where libavcodec has no encoder, go
  // through the encoder programs.
  std::unique_ptr<LEncoderProgramStream> program;
  LFfmpegSubtitleList* subtitleList = nullptr;  // borrowed
  std::unique_ptr<LFfmpegSubtitleStreams> subtitles;
  LMediaPacket programPacket;
  int32_t audioChannels = 0;
  int32_t audioRate = 0;
  int32_t frameSize = 0;  // samples per channel of one encoder call
  int64_t audioBitrate = 0;
  // Interleaved samples still waiting for a full encoder frame; after a successful WriteAudio less
  // than one frame remains.
  std::vector<float> pending;
  // Samples per channel given to libavcodec, which is also the next audio time stamp. Sound from
  // an encoder program is counted in processPackets instead.
  int64_t samplesEncoded = 0;
  int64_t processPackets = 0;

  AVPacket* packet = nullptr;
  bool headerWritten = false;
  bool failed = false;

  ~LState() { Release(); }

  // Runs from Finish and again from the destructor, so each pointer must be null after it is
  // freed. sws_freeContext does not clear its argument, hence the explicit assignment.
  void Release() {
    if (format) {
      if (io) {
        // The buffer is freed through the context because libavformat may have replaced the one
        // allocated in WriteHeader, and freeing the context does not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
      }
      // Cleared first, so the format context is not left with a pointer to the freed I/O context.
      format->pb = nullptr;
      avformat_free_context(format);
      format = nullptr;
    }
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&picture);
    av_frame_free(&samples);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    scaler = nullptr;
    program.reset();
    subtitles.reset();
  }

  const char* ContainerName() const { return oformat ? oformat->name : ""; }

  // The packet of an encoder, stamped in its time base, goes to the muxer.
  bool Mux(AVPacket* p, AVCodecContext* codec, AVStream* stream) {
    // Encoder and stream may count in different units, since writing the header can change the
    // stream's time base.
    av_packet_rescale_ts(p, codec->time_base, stream->time_base);
    p->stream_index = stream->index;
    // The I/O layer buffers its output, so a disk error can show up in the output's state and not
    // in this call's result; all three are checked after each packet. The call takes over the
    // packet's data and leaves it blank for reuse.
    if (av_interleaved_write_frame(format, p) < 0 || output.Failed() || vobFailed) failed = true;
    return !failed;
  }

  // A 360-degree picture: equirectangular, over and under when stereo. The
  // muxer writes the spherical boxes only when unofficial boxes are allowed.
  bool MarkSpherical() {
    av_dict_set(&videoStream->metadata, "360video", "", 0);
    av_dict_set(&videoStream->metadata, "SourceCount", "1", 0);
    if (settings.stereoLayout) av_dict_set(&videoStream->metadata, "StereoMode", "top-bottom", 0);
    size_t size = 0;
    AVSphericalMapping* mapping = av_spherical_alloc(&size);
    if (!mapping) return false;
    mapping->projection = AV_SPHERICAL_EQUIRECTANGULAR;
    // On success the stream owns the mapping; on failure it is still ours to free. The same holds
    // for the stereo data below.
    if (av_stream_add_side_data(videoStream, AV_PKT_DATA_SPHERICAL, reinterpret_cast<uint8_t*>(mapping), size) < 0) {
      av_free(mapping);
      return false;
    }
    if (settings.stereoLayout) {
      AVStereo3D* stereo = av_stereo3d_alloc();
      if (!stereo) return false;
      stereo->type = AV_STEREO3D_TOPBOTTOM;
      if (av_stream_add_side_data(videoStream, AV_PKT_DATA_STEREO3D, reinterpret_cast<uint8_t*>(stereo),
                                  sizeof(*stereo)) < 0) {
        av_free(stereo);
        return false;
      }
    }
    format->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    return true;
  }

  // The encoder program's packets, stamped in 1 / rate, go to the muxer.
  bool MuxProgramPackets() {
    while (!failed && program->ReadPacket(programPacket)) {
      av_packet_unref(packet);
      if (av_new_packet(packet, static_cast<int>(programPacket.size)) < 0) {
        failed = true;
        break;
      }
      // The bytes are copied because programPacket is filled again by the next read, while the
      // multiplexer may hold packets back to interleave them.
      std::memcpy(packet->data, programPacket.data, static_cast<size_t>(programPacket.size));
      packet->pts = packet->dts = programPacket.pts;
      // The duration is one encoder frame in samples, which matches the packet's time base of
      // 1/rate; it must be set before the rescaling below.
      packet->duration = frameSize;
      packet->flags |= AV_PKT_FLAG_KEY;
      av_packet_rescale_ts(packet, AVRational{programPacket.timeBaseNum, programPacket.timeBaseDen},
                           audioStream->time_base);
      packet->stream_index = audioStream->index;
      ++processPackets;
      if (av_interleaved_write_frame(format, packet) < 0 || output.Failed() || vobFailed) failed = true;
    }
    return !failed;
  }

  // Takes every packet the encoder has ready. EAGAIN means it wants more input, and EOF that it is
  // empty after the null frame sent by Finish; both are normal ends.
  bool DrainEncoder(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
      int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0 || !Mux(packet, codec, stream)) {
        failed = true;
        return false;
      }
    }
  }

  // Output through LFileOutput (a new file renamed into place) or, for
  // DVD, into the VOB parts.
  static int WritePacket(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<LState*>(opaque);
    // libavformat expects the full byte count or a negative error, so a write that fails is
    // reported as an I/O error.
    if (self->dvd) return self->WriteVob(data, size) ? size : AVERROR(EIO);
    return self->output.Write(data, static_cast<uint64_t>(size)) ? size : AVERROR(EIO);
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<LState*>(opaque);
    // DVD output runs across several files and can only go forward.
    if (self->dvd) return AVERROR(ENOSYS);
    // The size is not offered, and seeking from the end is refused below. Relative seeks are
    // turned into absolute ones from the output's position.
    if (whence == AVSEEK_SIZE) return -1;
    int64_t target = whence == SEEK_CUR ? int64_t(self->output.Position()) + offset : offset;
    if ((whence != SEEK_SET && whence != SEEK_CUR) || target < 0) return AVERROR(EINVAL);
    return self->output.Seek(static_cast<uint64_t>(target)) ? target : AVERROR(EIO);
  }

  // The second pass of "faststart" reads the file back while it moves the
  // media data up behind the movie box.
  struct LReadBack {
    LFileOutput* output;
    // The reader keeps its own position, apart from the write position that the multiplexer moves
    // in the same file.
    int64_t position = 0;
  };
  static int ReadBackPacket(void* opaque, uint8_t* data, int size) {
    auto* r = static_cast<LReadBack*>(opaque);
    uint64_t done = 0;
    if (!r->output->ReadBack(static_cast<uint64_t>(r->position), data, static_cast<uint64_t>(size), &done))
      return AVERROR(EIO);
    // A read that succeeds with no bytes must become EOF, because libavio does not take 0 as the
    // end of the file.
    if (done == 0) return AVERROR_EOF;
    r->position += static_cast<int64_t>(done);
    return static_cast<int>(done);
  }
  static int64_t ReadBackSeek(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<LReadBack*>(opaque);
    // The size is answered with the output's current write position.
    if (whence == AVSEEK_SIZE) return int64_t(r->output->Position());
    const int64_t target = whence == SEEK_CUR ? r->position + offset : offset;
    if ((whence != SEEK_SET && whence != SEEK_CUR) || target < 0) return AVERROR(EINVAL);
    r->position = target;
    return target;
  }
  static int OpenReadBack(AVFormatContext* format, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    auto* self = static_cast<LState*>(format->opaque);
    // Serves read-only openings of a single-file export and ignores the name asked for: the file
    // read is always our own output. Anything else the multiplexer wants to open is refused.
    if (!self || self->dvd || !(flags & AVIO_FLAG_READ) || (flags & AVIO_FLAG_WRITE)) return AVERROR(EPERM);
    constexpr int kReadBuffer = 65536;
    auto* r = new (std::nothrow) LReadBack{&self->output};
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kReadBuffer));
    *pb = r && buffer ? avio_alloc_context(buffer, kReadBuffer, 0, r, &ReadBackPacket, nullptr, &ReadBackSeek) : nullptr;
    // If any of the three allocations failed, the others are given back here; freeing a null
    // pointer does nothing.
    if (!*pb) {
      av_free(buffer);
      delete r;
      return AVERROR(ENOMEM);
    }
    return 0;
  }
  static int CloseReadBack(AVFormatContext*, AVIOContext* pb) {
    if (!pb) return 0;
    // The reader and the buffer are freed first, since both are reached through the context that
    // goes last.
    delete static_cast<LReadBack*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return 0;
  }

  // Splits a block where a part is full: with 4096 bytes of room and a block of 65536, the first
  // 4096 finish the old part and 61440 start the next. The limit is a whole number of 2048-byte
  // packs, so the cut falls between packs.
  bool WriteVob(const uint8_t* data, int size) {
    while (size > 0 && !vobFailed) {
      if (vobPosition >= kVobLimit && !NextVob()) return false;
      int32_t n = static_cast<int32_t>(std::min<int64_t>(size, kVobLimit - vobPosition));
      if (!vob->Write(data, static_cast<uint64_t>(n))) vobFailed = true;
      vobPosition += n;
      data += n;
      size -= n;
    }
    return !vobFailed;
  }

  // With no part open there is nothing to do and the answer is true. A part with a failed write is
  // not committed, and a failed commit stops further writing through vobFailed.
  bool CloseVob() {
    if (!vob) return true;
    bool ok = !vobFailed && vob->Commit();
    vob.reset();
    if (!ok) vobFailed = true;
    return ok;
  }

  bool NextVob() {
    if (!CloseVob()) return false;
    char16_t name[260];
    int32_t title = std::max<int32_t>(settings.vobNumber, 1);
    bool hasPercent = mask.find(u'%') != std::u16string::npos;
    // Parts count from 1 as the number is raised before use, while a menu export keeps part 0. The
    // title is at least 1.
    if (hasPercent && !settings.vobMenu) ++vobPart;
    if (!FormatVobName(mask.c_str(), title, vobPart, name, 260)) {
      vobFailed = true;
      return false;
    }
    std::u16string full = folder + u"/" + name;
    vob = std::make_unique<LFileOutput>();
    if (!vob->Open(full.c_str())) {
      vobFailed = true;
      return false;
    }
    // Recorded as soon as the part is open, so a failure at any later point still finds it for
    // deletion.
    vobsWritten.push_back(full);
    // Opens up the room that WriteVob counts against the limit.
    vobPosition = 0;
    return true;
  }
};

LFfmpegWriter::LFfmpegWriter(const LExportSettings& settings) : s_(std::make_unique<LState>()) {
  s_->settings = settings;
  LOutputType t = settings.outputType;
  // Animated GIF and PNG, DPG and HLS are not handled by this writer. When enabled is false, each
  // opening call returns false, so the caller learns of it at SetOutputFile.
  s_->enabled = t != kOutputGif && t != kOutputApng && t != kOutputDpg && t != kOutputHls &&
                SetUpFfmpegEncoderParams(settings, &s_->params);
  s_->packet = av_packet_alloc();
  if (!s_->packet) s_->enabled = false;
}

LFfmpegWriter::~LFfmpegWriter() {
  // A writer destroyed before Finish is treated as abandoned and its output is dropped. After
  // Finish the format context is gone and nothing happens.
  if (s_->format) Finish(true);
}

const char* LFfmpegWriter::ContainerName() const { return s_->ContainerName(); }
LRational LFfmpegWriter::VideoTimeBase() const {
  return s_->video ? LRational{s_->video->time_base.num, s_->video->time_base.den} : LRational{0, 0};
}
int32_t LFfmpegWriter::VideoProfile() const { return s_->video ? s_->video->profile : 0; }
int32_t LFfmpegWriter::GopSize() const { return s_->video ? s_->video->gop_size : 0; }
int32_t LFfmpegWriter::AudioFrameSize() const { return s_->frameSize; }
int64_t LFfmpegWriter::AudioBitrate() const { return s_->audioBitrate; }
int32_t LFfmpegWriter::PendingAudioFrames() const {
  // Samples per channel; the test avoids a division by zero before the sound is opened.
  return s_->audioChannels ? static_cast<int32_t>(s_->pending.size() / s_->audioChannels) : 0;
}
// Has to be called before WriteHeader, which creates the streams. The list is borrowed and its
// events are marked while pictures are written, so it must live until Finish.
void LFfmpegWriter::SetSubtitles(LFfmpegSubtitleList* list) { s_->subtitleList = list; }
int32_t LFfmpegWriter::SubtitleStreamCount() const { return s_->subtitles ? s_->subtitles->Count() : 0; }
bool LFfmpegWriter::AudioByProgram() const { return s_->program != nullptr; }

bool LFfmpegWriter::SetOutputFile(const char16_t* path) {
  LState& s = *s_;
  // A second call is refused once a container has been chosen.
  if (!s.enabled || s.oformat || !path || !path[0]) return false;
  s.path = path;
  const LOutputType t = s.settings.outputType;
  const char* shortName = nullptr;
  // The first match wins, so the device flags come before the output type, and DVD before the
  // codec tests. When no case fits, the container is guessed from the file name below.
  if (s.params.deviceFlag1) shortName = "psp";
  else if (s.params.deviceFlag2 || t == kOutputM4v) shortName = "ipod";  // raw "m4v" would carry no sound
  else if (t == kOutputDvd) shortName = "dvd";
  else if (s.params.videoCodec == kCodecMpeg1) shortName = "mpeg";
  else if (s.params.videoCodec == kCodecMpeg2 && t == kOutputMpeg) shortName = "dvd";
  else if (t == kOutputDivx || t == kOutputXvid) shortName = "avi";
  else if (t == kOutputBluRay) shortName = "mpegts";
  else if (t == kOutputSwf) shortName = "swf";
  if (shortName) {
    s.oformat = av_guess_format(shortName, nullptr, nullptr);
  } else {
    LNativePath native(path);
    if (!native.ok()) return false;
    s.oformat = av_guess_format(nullptr, native.c_str(), nullptr);
  }
  if (!s.oformat) return false;
  if (avformat_alloc_output_context2(&s.format, s.oformat, nullptr, nullptr) < 0 || !s.format) {
    // Cleared so that a failed allocation does not block another call.
    s.oformat = nullptr;
    return false;
  }
  s.dvd = t == kOutputDvd;
  if (s.dvd) {
    s.folder = FolderOf(s.path);
    // The mask from the settings goes before the output's own file name. Trying it with title 1
    // and part 1 shows a bad mask now and not in the middle of the export.
    s.mask = s.settings.vobMask[0] ? std::u16string(s.settings.vobMask) : NameOf(s.path);
    char16_t probe[260];
    if (!FormatVobName(s.mask.c_str(), 1, 1, probe, 260)) return false;
  }
  return true;
}

// Settles size, pixel aspect and frame rate in steps, later ones overriding earlier ones: the
// source, the fixed size in the parameters, DVD or DV, the container's limits, the device, then
// rounding for the codec. The encoder is opened on the result. accepted is filled in at the very
// end and is what WriteVideoFrame will insist on.
bool LFfmpegWriter::OpenVideo(const LVideoFormat& in, LVideoFormat* accepted) {
  LState& s = *s_;
  if (!s.enabled || !s.format || s.video) return false;
  const LFFmpegEncoderParams& p = s.params;
  const LOutputType t = s.settings.outputType;
  const AVCodec* codec = FindEncoder(p.videoCodec);
  if (!codec) return false;  // WMV3, MSS2 and codecs this FFmpeg cannot encode
  double fps = in.frameRate > 0.0 ? in.frameRate : 30.0;
  int32_t w = in.image.width, h = in.image.height;
  int32_t an = in.image.aspectNum > 0 ? in.image.aspectNum : 1, ad = in.image.aspectDen > 0 ? in.image.aspectDen : 1;
  // A fixed size from the parameters goes with square pixels.
  if (p.width > 0 && p.height > 0) {
    w = p.width;
    h = p.height;
    an = ad = 1;
  }
  const bool dvdTarget = t == kOutputDvd;
  if (dvdTarget || p.videoCodec == kCodecDv) {
    w = 720;
    h = p.dvPal ? 576 : 480;
    fps = p.dvPal ? 25.0 : 30000.0 / 1001.0;
    // The pixel aspect that shows 720 x h at 16:9 or 4:3.
    int64_t num = (p.dvWideScreen ? 16 : 4) * int64_t(h), den = (p.dvWideScreen ? 9 : 3) * int64_t(720);
    // The picture shape divided by the pixel count gives the pixel aspect: PAL at 16:9 is
    // 9216/6480, reduced to 64/45, and NTSC at 4:3 is 1920/2160, reduced to 8/9.
    int64_t g = std::gcd(num, den);
    an = static_cast<int32_t>(num / g);
    ad = static_cast<int32_t>(den / g);
  }
  if (t == kOutputAmv) {
    // The AMV container takes one whole block of its 22050 Hz sound per
    // picture: the nearest rate that divides it.
    int32_t wanted = s.settings.amvFrameRate > 0 ? s.settings.amvFrameRate : 16, best = 15;
    // A wish of 16 gives 15, with 22050 / 15 = 1470 samples a picture; a wish of 24 gives 25, with
    // 882. On a tie the rate found first stays.
    for (int32_t r = 1; r <= 60; ++r)
      if (22050 % r == 0 && std::abs(r - wanted) < std::abs(best - wanted)) best = r;
    fps = best;
  }
  if (p.videoCodec == kCodecFlv1 && fps >= 256.0) fps = 255.0;
  const std::string_view container = s.ContainerName();
  if (container == "flv" || container == "avi" || container == "amv") {
    // These containers get square pixels, so the shape is put into the size. The longer side is
    // stretched and none is shrunk: 720x576 at 64/45 becomes 1024x576, and 720x480 at 8/9 becomes
    // 720x540.
    if (an * int64_t(1) > ad) w = static_cast<int32_t>(int64_t(w) * an / ad);
    else if (an < ad) h = static_cast<int32_t>(int64_t(h) * ad / an);
    an = ad = 1;
  }
  if (s.params.deviceFlag1) {
    w = 320;
    h = 240;
    an = ad = 1;
    fps = 30000.0 / 1001.0;
  }
  if (container == "rm") {
    w &= ~3;
    h &= ~3;
    an = ad = 1;
  }
  if (p.videoCodec == kCodecMpeg2 && !dvdTarget) {
    // The width is cut down to whole 16-pixel macroblocks, 1930 becoming 1920, while an odd height
    // is rounded up.
    w &= ~15;
    h = (h + 1) & ~1;
  } else {
    w = (w + 1) & ~1;  // 4:2:0 encoders need even sides
    h = (h + 1) & ~1;
  }
  if (p.videoCodec == kCodecH263) {
    // H.263 has a fixed set of picture sizes; anything else is sent as CIF.
    static constexpr int32_t kSizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    bool known = false;
    for (const auto& size : kSizes) known = known || (size[0] == w && size[1] == h);
    if (!known) {
      w = 176;
      h = 144;
    }
  }
  if (p.videoCodec == kCodecWmv2) {
    w = (w + 1) & ~1;
    h = (h + 1) & ~1;
  }
  // Checked after all the rounding, which can bring a narrow picture down to 0.
  if (w < 16 || h < 16) return false;

  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return false;
  s.video = c;
  c->width = w;
  c->height = h;
  if (an != ad && an <= 255 && ad <= 255) c->sample_aspect_ratio = AVRational{an, ad};
  LRational base = ChooseFfmpegTimeBase(p.videoCodec, fps);
  if (codec->supported_framerates && p.videoCodec != kCodecMpeg1 && p.videoCodec != kCodecMpeg2) {
    // The time base is seconds per frame, so it is inverted to compare it with the encoder's list
    // of rates, and the rate found is inverted back.
    AVRational wanted{base.denominator, base.numerator};
    int best = av_find_nearest_q_idx(wanted, codec->supported_framerates);
    base = LRational{codec->supported_framerates[best].den, codec->supported_framerates[best].num};
  }
  c->time_base = AVRational{base.numerator, base.denominator};
  c->framerate = AVRational{base.denominator, base.numerator};
  // The rate really used, after any change above; the bit rate, the buffer and accepted all follow
  // it instead of fps.
  const double rate = double(base.denominator) / base.numerator;
  if (t == kOutputDivx || t == kOutputXvid) c->profile = 15;  // MPEG-4 Advanced Simple
  // Starts from the encoder's first format and moves to plain 4:2:0 where that is listed. DV
  // instead follows the standard: 4:2:0 for PAL and 4:1:1 for NTSC.
  c->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  if (codec->pix_fmts && p.videoCodec != kCodecDv && p.videoCodec != kCodecMpeg2)
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
      if (*f == AV_PIX_FMT_YUV420P) c->pix_fmt = *f;
  if (p.videoCodec == kCodecDv) c->pix_fmt = p.dvPal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
  c->gop_size = FfmpegGopSize(p.videoCodec, dvdTarget, p.dvPal);
  if (p.videoCodec == kCodecMpeg2) c->max_b_frames = 2;
  if (p.videoCodec == kCodecMpeg1) c->mb_decision = 2;
  AVDictionary* options = nullptr;
  int64_t kbps = p.videoBitrate;
  int64_t maxKbps = p.maxVideoBitrate;
  // The order of these tests matters. AV1 has fixed values, the older codecs a fixed quantiser,
  // H.264 and the VP codecs a rate factor. HEVC in quality mode, and older codecs with
  // forceQuality, end in the bit rate branch.
  if (p.qualityMode && p.videoCodec == kCodecAv1) {
    av_dict_set_int(&options, "crf", 35, 0);
    av_dict_set(&options, "preset", "10", 0);
  } else if (p.qualityMode && p.videoCodec != kCodecVp8 && p.videoCodec != kCodecVp9 && !p.forceQuality &&
      p.videoCodec != kCodecH264 && p.videoCodec != kCodecHevc) {
    c->flags |= AV_CODEC_FLAG_QSCALE;
    // libavcodec wants the quantiser in lambda units. WriteVideoFrame copies this value to each
    // picture whenever the QSCALE flag is set.
    c->global_quality = std::clamp(p.quality, 1, 31) * FF_QP2LAMBDA;
  } else if (p.qualityMode && p.videoCodec == kCodecH264) {
    av_dict_set_int(&options, "crf", std::clamp(p.quality, 0, 51), 0);
  } else if (p.qualityMode && (p.videoCodec == kCodecVp8 || p.videoCodec == kCodecVp9)) {
    c->qmin = 0;
    c->qmax = 63;
    // With a rate factor, VP8 still needs a bit rate as its ceiling, while 0 makes VP9 hold the
    // quality alone.
    c->bit_rate = p.videoCodec == kCodecVp8 ? std::max<int64_t>(maxKbps, 1000) * 1000 : 0;
    av_dict_set(&options, "quality", "good", 0);
    av_dict_set(&options, "cpu-used", "4", 0);
    // A forced quality of 4 gives a factor of 10 and one of 0 gives 42; without forcing, the
    // number is used directly. Lower means better, and the result is held to 4..63.
    av_dict_set_int(&options, "crf", std::clamp(p.forceQuality ? 10 + (4 - p.quality) * 8 : p.quality, 4, 63), 0);
  } else {
    // Without a set rate, a tenth of a bit is spent on each pixel: 1280x720 at 30 pictures a
    // second gives 2764 kbit/s. Small pictures get at least 500.
    if (kbps <= 0) kbps = std::max<int64_t>(500, int64_t(w) * h * rate * 0.1 / 1000);
    c->bit_rate = kbps * 1000;
    if (maxKbps < kbps) maxKbps = 2 * kbps;
    c->rc_max_rate = maxKbps * 1000;
    // The buffer holds 0.7 seconds of video, or one whole picture when the rate is so low that a
    // picture lasts longer.
    c->rc_buffer_size = static_cast<int>(std::max<double>(c->bit_rate * 0.7, c->bit_rate / rate));
    if (dvdTarget) c->rc_buffer_size = 1835008;
    c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    c->bit_rate_tolerance = static_cast<int>(std::min<int64_t>(c->rc_max_rate, INT32_MAX));
    if (p.videoCodec == kCodecVp8 || p.videoCodec == kCodecVp9) {
      av_dict_set(&options, "quality", "good", 0);
      av_dict_set(&options, "cpu-used", "4", 0);
    }
    // The doubled peak above can go too high for these codecs: 8000 kbit/s with no maximum would
    // give 16000 and is held to 9800.
    if (p.videoCodec == kCodecMpeg1 || p.videoCodec == kCodecMpeg2) c->rc_max_rate = std::min<int64_t>(c->rc_max_rate, 9800000);
  }
  if (t == kOutputWindowsMedia) {
    // The stream's buffer window, and a key frame at least every 5 s.
    c->rc_buffer_size = static_cast<int>(c->bit_rate * WindowsMediaBufferWindowMs(c->bit_rate) / 1000);
    c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    // At 29.97 pictures a second this gives 149.
    c->gop_size = std::max(1, static_cast<int>(5.0 * rate));
  }
  if (p.videoCodec == kCodecH264) av_dict_set(&options, "preset", "veryfast", 0);
  // Such containers store the codec headers apart from the packets. The flag must be set before
  // the encoder opens, because the headers are copied to the stream right afterwards.
  if (s.oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (s.settings.vobInterlaced && dvdTarget) c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
  if (p.videoCodec == kCodecTheora || p.videoCodec == kCodecAmv) c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  if (p.videoCodec == kCodecAmv) {
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = 4 * FF_QP2LAMBDA;
  }
  c->thread_count = (p.videoCodec == kCodecMpeg4 || p.videoCodec == kCodecMpeg2 || p.videoCodec == kCodecH264 ||
                     p.videoCodec == kCodecVp9 || p.videoCodec == kCodecVp8)
                        ? 3
                        : 1;
  int opened = avcodec_open2(c, codec, &options);
  // Opening takes out the options it used; whatever it did not recognise is freed here, on success
  // and on failure.
  av_dict_free(&options);
  if (opened < 0) return false;
  s.videoStream = avformat_new_stream(s.format, nullptr);
  if (!s.videoStream || avcodec_parameters_from_context(s.videoStream->codecpar, c) < 0) return false;
  s.videoStream->time_base = c->time_base;
  s.videoStream->avg_frame_rate = c->framerate;
  s.videoStream->sample_aspect_ratio = c->sample_aspect_ratio;
  if (container == "avi") {
    // The DivX output type is tested before the plain MPEG-4 codec, as it would otherwise be
    // tagged XVID. With no match the multiplexer chooses the tag.
    const char* tag = p.videoCodec == kCodecH263    ? "H263"
                      : p.videoCodec == kCodecHuffYuv ? "HFYU"
                      : p.videoCodec == kCodecH264    ? "H264"
                      : t == kOutputDivx               ? "DIVX"
                      : p.videoCodec == kCodecMpeg4   ? "XVID"
                                                       : nullptr;
    if (tag) s.videoStream->codecpar->codec_tag = MKTAG(tag[0], tag[1], tag[2], tag[3]);
  }
  s.picture = av_frame_alloc();
  if (!s.picture) return false;
  s.picture->format = c->pix_fmt;
  s.picture->width = w;
  s.picture->height = h;
  if (av_frame_get_buffer(s.picture, 32) < 0) return false;
  s.width = w;
  s.height = h;
  *accepted = in;
  // The caller always delivers I420, even where the encoder uses another format; WriteVideoFrame
  // converts.
  accepted->image.Set(kPixelI420, w, h);
  accepted->image.aspectNum = an;
  accepted->image.aspectDen = ad;
  accepted->frameRate = rate;
  return true;
}

bool LFfmpegWriter::OpenAudio(int32_t sourceRate, int32_t sourceChannels, int32_t* rateOut, int32_t* channelsOut) {
  LState& s = *s_;
  if (!s.enabled || !s.format || s.audio || s.program || sourceRate <= 0 || sourceChannels <= 0) return false;
  const LFFmpegEncoderParams& p = s.params;
  LFfmpegAudioChoice choice = ChooseFfmpegAudio(p, s.settings.outputType, s.ContainerName(), sourceRate, sourceChannels);
  if (choice.sampleRate <= 0 || choice.channels <= 0 || choice.channels > 8) return false;
  const AVCodec* codec = FindEncoder(p.audioCodec);
  AVCodecID id = CodecIdOf(p.audioCodec);
  if (id == AV_CODEC_ID_NONE) return false;
  s.audioStream = avformat_new_stream(s.format, nullptr);
  if (!s.audioStream) return false;
  // AAC tries its encoder program first, even where libavcodec could do it; other codecs do so
  // only when libavcodec has no encoder.
  if (!codec || p.audioCodec == kCodecAac) {
    // A copy, so a program that fails to start does not leave its changed rate and channels in the
    // choice used for libavcodec below.
    LFfmpegAudioChoice programChoice = choice;
    s.program = OpenProgramStream(p.audioCodec, p.audioBitrate, &programChoice);
    if (s.program) {
      s.audioRate = programChoice.sampleRate;
      s.audioChannels = programChoice.channels;
      s.audioBitrate = programChoice.bitrate;
    }
  }
  if (s.program) {
    // No codec context exists on this path, so the stream parameters are filled in by hand from
    // what the program reports.
    AVCodecParameters* par = s.audioStream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = id;
    par->sample_rate = s.audioRate;
    av_channel_layout_default(&par->ch_layout, s.audioChannels);
    par->frame_size = s.program->SamplesPerFrame();
    par->initial_padding = s.program->EncoderDelay();
    par->bit_rate = s.audioBitrate;
    if (p.audioCodec == kCodecAac) {
      uint16_t length = 0;
      const uint8_t* config = static_cast<LAacEncoderStream*>(s.program.get())->CodecPrivate(&length);
      if (length) {
        // The padding is required by libavcodec, whose readers may look past the end; it is zeroed
        // and not counted in the size.
        par->extradata = static_cast<uint8_t*>(av_mallocz(length + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) return false;
        std::memcpy(par->extradata, config, length);
        par->extradata_size = length;
      }
    }
    s.audioStream->time_base = AVRational{1, s.audioRate};
    s.frameSize = s.program->SamplesPerFrame();
  } else if (!codec) {
    return false;
  } else {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return false;
    s.audio = c;
    c->sample_rate = choice.sampleRate;
    av_channel_layout_default(&c->ch_layout, choice.channels);
    c->bit_rate = choice.bitrate / 2 * choice.channels;
    if (c->bit_rate <= 0) c->bit_rate = 64000 * choice.channels;
    c->time_base = AVRational{1, choice.sampleRate};
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // Interleaved 16-bit is taken where the encoder lists it, otherwise its first format;
    // WriteAudio converts to whichever it is.
    if (codec->sample_fmts)
      for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16) c->sample_fmt = *f;
    if (codec->supported_samplerates) {
      int best = codec->supported_samplerates[0];
      // Picks the nearest rate the encoder supports, the earlier one on a tie. The time base has
      // to follow, because audio time stamps count samples at this rate.
      for (const int* r = codec->supported_samplerates; *r; ++r)
        if (std::abs(*r - choice.sampleRate) < std::abs(best - choice.sampleRate)) best = *r;
      c->sample_rate = best;
      c->time_base = AVRational{1, best};
    }
    if (p.audioCodec == kCodecVorbis) c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    AVDictionary* options = nullptr;
    // Depends on the video being open: 22050 Hz with a time base of 1/15 gives blocks of 1470. If
    // the sound is opened first, the encoder's own block size remains.
    if (p.audioCodec == kCodecAdpcmImaAmv && s.video) {
      // The AMV container takes one block of sound per picture.
      av_dict_set_int(&options, "block_size",
                      c->sample_rate * int64_t(s.video->time_base.num) / s.video->time_base.den, 0);
    }
    if (s.oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (opened < 0) return false;
    if (avcodec_parameters_from_context(s.audioStream->codecpar, c) < 0) return false;
    s.audioStream->time_base = c->time_base;
    s.audioRate = c->sample_rate;
    s.audioChannels = c->ch_layout.nb_channels;
    // Encoders that accept any frame length report no useful size, so 4096 samples are sent at a
    // time.
    s.frameSize = c->frame_size > 1 ? c->frame_size : 4096;
    s.audioBitrate = c->bit_rate;
    s.samples = av_frame_alloc();
    if (!s.samples) return false;
    s.samples->format = c->sample_fmt;
    s.samples->sample_rate = c->sample_rate;
    av_channel_layout_copy(&s.samples->ch_layout, &c->ch_layout);
    s.samples->nb_samples = s.frameSize;
    if (av_frame_get_buffer(s.samples, 0) < 0) return false;
  }
  s.pending.reserve(static_cast<size_t>(s.frameSize) * s.audioChannels * 2);
  *rateOut = s.audioRate;
  *channelsOut = s.audioChannels;
  return true;
}

bool LFfmpegWriter::WriteHeader() {
  LState& s = *s_;
  if (!s.enabled || !s.format || s.headerWritten || (!s.video && !s.audioStream)) return false;
  // DVD opens no file here; its first part is opened by the first write.
  if (!s.dvd && !s.output.Open(s.path.c_str())) return false;
  constexpr int kIoBuffer = 65536;
  // From here the buffer belongs to the I/O context, and Release frees it from there. On the
  // failure below it is still ours.
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
  if (!buffer) return false;
  s.io = avio_alloc_context(buffer, kIoBuffer, 1, &s, nullptr, &LState::WritePacket, &LState::Seek);
  if (!s.io) {
    av_free(buffer);
    return false;
  }
  s.io->seekable = s.dvd ? 0 : AVIO_SEEKABLE_NORMAL;
  s.format->pb = s.io;
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  if (s.settings.outputType == kOutputBluRay && s.settings.m2tsBdav) av_dict_set(&options, "mpegts_m2ts_mode", "1", 0);
  if (s.dvd) {
    // The pack size on which the VOB limit is based.
    s.format->packet_size = 2048;
    av_dict_set(&options, "muxrate", "10080000", 0);
  }
  if (std::string_view(s.ContainerName()) == "mp4" && s.settings.sphericalVideo && s.videoStream &&
      !s.MarkSpherical())
    return false;
  if (std::string_view(s.ContainerName()) == "mp4") {
    // The movie box goes before the media data, so playback can start
    // before the whole file has arrived; the second pass reads our file back.
    av_dict_set(&options, "movflags", "faststart", 0);
    // The callbacks find this state through opaque. They are used for files the multiplexer opens
    // itself, while its main output stays the I/O context above.
    s.format->opaque = &s;
    s.format->io_open = &LState::OpenReadBack;
    s.format->io_close2 = &LState::CloseReadBack;
  }
  if (s.subtitleList && s.video) {
    // Streams 2 and up, after the picture and the sound.
    s.subtitles = std::make_unique<LFfmpegSubtitleStreams>();
    if (!s.subtitles->Add(s.format, s.subtitleList, s.width, s.height)) {
      av_dict_free(&options);
      return false;
    }
  }
  // This may replace the streams' time bases, so packet times are converted when each packet is
  // written and not before.
  int result = avformat_write_header(s.format, &options);
  av_dict_free(&options);
  if (result < 0) return false;
  s.headerWritten = true;
  return true;
}

bool LFfmpegWriter::WriteVideoFrame(const LVideoFrame& frame) {
  LState& s = *s_;
  if (!s.headerWritten || !s.video || s.failed) return false;
  if (!s.firstFrameWritten) {
    // Set before the call below, which comes back into this method; otherwise it would call itself
    // without end.
    s.firstFrameWritten = true;
    if (frame.time > 0) {
      // The video starts at 0 with the first picture.
      LVideoFrame first;
      // The first picture is shown from 0 until its own time: one at 80 ms with 25 pictures a
      // second is encoded at place 0 and again at place 2.
      if (!first.CopyFrom(frame)) return false;
      first.time = 0;
      if (!WriteVideoFrame(first)) return false;
    }
  }
  const LImageBuffer& b = frame.buffer;
  if (!b.IsValid() || b.format != kPixelI420 || b.width != s.width || b.height != s.height) return false;
  AVCodecContext* c = s.video;
  // Milliseconds are rounded to the nearest place: at 30 pictures a second, 33 ms and 40 ms both
  // give 1, and the second one is left out without an error. An earlier time is left out too.
  int64_t pts = av_rescale_q(frame.time, AVRational{1, 1000}, c->time_base);
  if (pts <= s.lastPts) return true;  // a second picture for the same place
  LImageBuffer& source = const_cast<LImageBuffer&>(b);
  const uint8_t* planes[3] = {source.GetBits(), source.GetPlane1Bits(), source.GetPlane2Bits()};
  const int strides[3] = {int(b.stride0), int(b.stride1), int(b.stride2)};
  if (!planes[0] || !planes[1] || !planes[2]) return false;
  // The encoder may still hold the previous picture, for example to order B-frames; this gives us
  // a separate buffer in that case.
  if (av_frame_make_writable(s.picture) < 0) return false;
  // Both sides have the same size, so this only converts the pixel format; the context is reused
  // from picture to picture.
  s.scaler = sws_getCachedContext(s.scaler, s.width, s.height, AV_PIX_FMT_YUV420P, s.width, s.height,
                                  AVPixelFormat(s.picture->format), SWS_POINT, nullptr, nullptr, nullptr);
  if (!s.scaler || sws_scale(s.scaler, planes, strides, 0, s.height, s.picture->data, s.picture->linesize) < 0)
    return false;
  s.picture->pts = pts;
  // Fixed-quantiser encoders take the quantiser from each picture.
  if (c->flags & AV_CODEC_FLAG_QSCALE) s.picture->quality = c->global_quality;
  if (avcodec_send_frame(c, s.picture) < 0 || !s.DrainEncoder(c, s.videoStream)) {
    s.failed = true;
    return false;
  }
  s.lastPts = pts;
  if (s.subtitles) {
    // A subtitle that cannot be written does not stop the picture.
    auto mux = [&s](AVPacket* p) { return av_interleaved_write_frame(s.format, p) >= 0 && !s.output.Failed(); };
    for (int32_t i = 0; i < s.subtitles->Count(); ++i) s.subtitles->WriteDue(i, frame.time, mux);
  }
  return true;
}

// Collects input of any length and encodes it in whole frames. With 1024 samples a frame in
// stereo, 2500 samples a channel give two frames of 2048 values and leave 452 a channel for the
// next call. used moves through the buffer and the consumed part is removed once at the end.
bool LFfmpegWriter::WriteAudio(const float* in, int64_t frames) {
  LState& s = *s_;
  if (!s.headerWritten || !s.audioStream || s.failed) return false;
  if (frames <= 0) return true;
  const int32_t ch = s.audioChannels;
  s.pending.insert(s.pending.end(), in, in + frames * ch);
  const size_t chunk = static_cast<size_t>(s.frameSize) * ch;
  size_t used = 0;
  while (s.pending.size() - used >= chunk) {
    const float* data = s.pending.data() + used;
    used += chunk;
    if (s.program) {
      // The program gets the float samples as they are, without the clamping and conversion done
      // below.
      if (!s.program->Write(data, s.frameSize) || !s.MuxProgramPackets()) s.failed = true;
    } else {
      AVFrame* f = s.samples;
      if (av_frame_make_writable(f) < 0) {
        s.failed = true;
        break;
      }
      f->nb_samples = s.frameSize;
      const AVSampleFormat fmt = AVSampleFormat(f->format);
      const bool planar = av_sample_fmt_is_planar(fmt);
      for (int32_t i = 0; i < s.frameSize; ++i)
        for (int32_t k = 0; k < ch; ++k) {
          float v = std::clamp(data[i * ch + k], -1.0f, 1.0f);
          // In planar formats each channel has its own plane and the index counts samples;
          // otherwise all channels alternate in plane 0.
          const int32_t at = planar ? i : i * ch + k;
          uint8_t* plane = f->extended_data[planar ? k : 0];
          switch (av_get_packed_sample_fmt(fmt)) {
            // The scale is symmetrical, so -1 and 1 become -32767 and 32767, and 0.5 becomes
            // 16384.
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(plane)[at] = int16_t(std::lround(v * 32767.0f)); break;
            case AV_SAMPLE_FMT_S32:
              // Computed in double because a float would round 2147483647 up to a value that does
              // not fit in 32 bits.
              reinterpret_cast<int32_t*>(plane)[at] = int32_t(std::lround(double(v) * 2147483647.0));
              break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(plane)[at] = v; break;
            case AV_SAMPLE_FMT_DBL: reinterpret_cast<double*>(plane)[at] = v; break;
            // Unsigned samples are centred on 128 and run from 1 to 255.
            case AV_SAMPLE_FMT_U8: plane[at] = uint8_t(std::lround(v * 127.0f) + 128); break;
            default: s.failed = true; break;
          }
        }
      f->pts = s.samplesEncoded;
      s.samplesEncoded += s.frameSize;
      if (s.failed || avcodec_send_frame(s.audio, f) < 0 || !s.DrainEncoder(s.audio, s.audioStream)) s.failed = true;
    }
    if (s.failed) break;
  }
  s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(used));
  return !s.failed;
}

// Pads and drains the sound, drains the picture encoder, writes the trailer and only then commits
// the output. An abandoned export skips all of that and goes straight to the clean-up. Returns 0
// when the output is in place, else 2.
int32_t LFfmpegWriter::Finish(bool abandon) {
  LState& s = *s_;
  bool ok = s.headerWritten && !s.failed && !abandon;
  if (s.headerWritten && !abandon) {
    if (s.audioStream && !s.failed) {
      // The rest of the sound, padded with silence to one encoder frame.
      if (!s.pending.empty()) {
        // Fills up exactly one frame: 452 waiting samples of 1024 get 572 of silence. WriteAudio
        // then encodes it and notes any failure in s.failed.
        std::vector<float> pad(static_cast<size_t>(s.frameSize) * s.audioChannels - s.pending.size(), 0.0f);
        WriteAudio(pad.data(), static_cast<int64_t>(pad.size() / s.audioChannels));
      }
      if (s.program) {
        if (!s.program->EndInput() || !s.MuxProgramPackets()) s.failed = true;
      } else if (s.audio) {
        // The null frame tells the encoder that the input has ended, so the drain brings out what
        // it still held; the picture encoder below is treated alike.
        if (avcodec_send_frame(s.audio, nullptr) < 0 || !s.DrainEncoder(s.audio, s.audioStream)) s.failed = true;
      }
    }
    if (s.video && !s.failed) {
      if (avcodec_send_frame(s.video, nullptr) < 0 || !s.DrainEncoder(s.video, s.videoStream)) s.failed = true;
    }
    if (av_write_trailer(s.format) < 0) s.failed = true;
    // Bytes still in the I/O buffer must reach the file or VOB part before it is committed below.
    if (s.io) avio_flush(s.io);
    // An export with nothing in it counts as failed: a video needs at least one encoded picture,
    // and a sound-only file some samples or packets.
    ok = !s.failed && (s.lastPts != INT64_MIN || (!s.video && s.samplesEncoded + s.processPackets > 0));
  }
  if (s.dvd) {
    if (!ok || !s.CloseVob()) {
      // Lets go of a part still open before the files are deleted below.
      s.vob.reset();
      ok = false;
    }
  } else if (ok) {
    // A failed flush or commit also turns the result into a failure, so the output is then
    // discarded.
    ok = s.output.Flush() && s.output.Commit();
  }
  if (!ok) {
    if (!s.dvd) s.output.Discard();
    // Only the VOB files this export made are removed, all inside the folder.
    for (const std::u16string& made : s.vobsWritten) PlatformDeleteFile(made.c_str());
  }
  // Comes after the trailer and the commit, as it frees the format context both the encoders'
  // packets and the I/O callbacks depend on.
  s.Release();
  s.headerWritten = false;
  return ok ? 0 : 2;
}
