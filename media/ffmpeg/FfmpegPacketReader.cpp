/*
 * Opens a file through LFFmpegMediaReader, then takes compressed packets straight from its format
 * context, past the decoder. The constructor settles the stream, the packet and the time offset
 * and clears failed_ last; the methods that use the reader test that flag first and fall back to a
 * default or to false. A single AVPacket serves all reads, so ReadPacket hands out pointers into
 * it and not copies.
 */
#include "media/ffmpeg/FfmpegPacketReader.h"

#include "base/containers/CheckedAlloc.h"
#include "media/containers/CodecKinds.h"
#include "media/containers/MediaPacket.h"
#include "media/ffmpeg/FfmpegMediaReader.h"
#include "media/ffmpeg/FfmpegTime.h"

// MPEG-4 comes back as the M4s2 kind alone, though MapVideoCodecToFfmpeg accepts both Mp4v and
// M4s2 for it, so a round trip need not return the same kind.
int32_t FfmpegCodecToContainerKind(int32_t codecId) {
  switch (codecId) {
    case AV_CODEC_ID_MPEG1VIDEO: return kVideoCodecMpeg1;
    case AV_CODEC_ID_MPEG2VIDEO: return kVideoCodecMpeg2;
    case AV_CODEC_ID_MJPEG: return kVideoCodecMjpeg;
    case AV_CODEC_ID_MPEG4: return kVideoCodecM4s2;
    case AV_CODEC_ID_WMV1: return kVideoCodecWmv1;
    case AV_CODEC_ID_WMV2: return kVideoCodecWmv2;
    case AV_CODEC_ID_H264: return kVideoCodecH264;
    case AV_CODEC_ID_VC1: return kVideoCodecVc1;
    case AV_CODEC_ID_WMV3: return kVideoCodecWmv3;
    case AV_CODEC_ID_VP8: return kVideoCodecVp8;
    case AV_CODEC_ID_MSS1: return kVideoCodecScreen1;
    case AV_CODEC_ID_MSS2: return kVideoCodecScreen9;
    case AV_CODEC_ID_VP9: return kVideoCodecVp9;
    case AV_CODEC_ID_AV1: return kVideoCodecAv1;
    case AV_CODEC_ID_HEVC: return kVideoCodecHevc;
    default: break;
  }
  // FFmpeg's small ids (H.261, H.263, RealVideo, lossless JPEG, ...) would
  // read as our DV or other kinds.
  return codecId > kVideoCodecProRes ? codecId : kVideoCodecUnknown;
}

LFfmpegPacketReader::LFfmpegPacketReader(const char16_t* path) {
  // Set first, so that each early return below leaves the object failed; the destructor releases
  // whatever had been made by then.
  failed_ = true;
  reader_ = CheckedNew<LFFmpegMediaReader>();
  const LFfmpegApi* api = GetFfmpegApi();
  if (!reader_ || !reader_->Open(path) || !reader_->FormatContext() || !reader_->OpenVideo() || !api->delivers)
    return;
  AVFormatContext* format = reader_->FormatContext();
  int index = api->findBestStream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0 || unsigned(index) >= format->nb_streams) return;
  videoStream_ = index;
  packet_ = api->packetAlloc();
  if (!packet_) return;
  const AVCodecParameters* p = format->streams[index]->codecpar;
  if (p->extradata && p->extradata_size > 0) SetCodecPrivateData(p->extradata, uint64_t(p->extradata_size));
  // start_time is in microseconds: a file starting at 1400000 gets the offset -1400000, which
  // ReadPacket turns into -126000 ticks of a 1/90000 time base.
  if (format->start_time != kFfmpegNoTime) timeOffset_ = -format->start_time;
  failed_ = false;
}

LFfmpegPacketReader::~LFfmpegPacketReader() {
  const LFfmpegApi* api = GetFfmpegApi();
  // A packet exists only if the library was loaded, so api is not touched after a failed open.
  if (packet_) api->packetFree(&packet_);
  if (reader_) reader_->Release();
}

bool LFfmpegPacketReader::ReadPacket(LMediaPacket& out) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (failed_) return false;
  AVFormatContext* format = reader_->FormatContext();
  for (;;) {
    // Releases the packet of the previous call as well as those skipped in this loop; this is what
    // ends the life of the data handed out before.
    api->packetUnref(packet_);
    if (api->readFrame(format, packet_) < 0) return false;
    // Packets with neither data nor size, which can carry side data alone, are skipped along with
    // other streams.
    if (packet_->stream_index == videoStream_ && (packet_->data || packet_->size != 0)) break;
  }
  AVRational base = format->streams[videoStream_]->time_base;
  int64_t shift = RescaleTime(timeOffset_, kMicroseconds, base);
  // "No time" stays no time; only real stamps move.
  out.dts = packet_->dts != kFfmpegNoTime ? packet_->dts + shift : kNoTimestamp;
  // A missing presentation stamp takes the decoding stamp, already shifted, or kNoTimestamp when
  // both are missing.
  out.pts = packet_->pts != kFfmpegNoTime ? packet_->pts + shift : out.dts;
  out.timeBaseNum = base.num;
  out.timeBaseDen = base.den;
  out.keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
  out.data = packet_->data;
  out.size = packet_->size;
  return true;
}

bool LFfmpegPacketReader::Seek(int64_t timeMs) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (failed_) return false;
  AVFormatContext* format = reader_->FormatContext();
  AVStream* stream = format->streams[videoStream_];
  int64_t t = RescaleTime(timeMs, kMilliseconds, stream->time_base);
  // Also the result when the stream's time base has a zero or negative part, as no tick count can
  // be formed then.
  if (t == kFfmpegNoTime) return false;
  // A lone entry is no index yet (Matroska reads its cues at the first
  // seek): the demuxer then finds the key frame itself.
  if (api->indexCount(stream) >= 2) {
    // The backward search gives the last key frame entry at or before t: with entries at 0, 90000
    // and 180000, t = 100000 becomes 90000. A negative result means t lies before the first entry,
    // which is then used.
    int entry = api->indexSearch(stream, t, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* found = api->indexEntry(stream, entry < 0 ? 0 : entry);
    if (found) t = found->timestamp;
  }
  return api->seekFrame(format, videoStream_, t, AVSEEK_FLAG_BACKWARD) >= 0;
}

int32_t LFfmpegPacketReader::GetAudioStreamId() {
  const LFfmpegApi* api = GetFfmpegApi();
  if (failed_) return -1;
  // Naming the video stream as the related one makes FFmpeg prefer audio of the same program.
  int audio = api->findBestStream(reader_->FormatContext(), AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
  return audio < 0 ? -1 : audio;
}

int32_t LFfmpegPacketReader::GetVideoCodec() {
  return failed_ ? kVideoCodecUnknown : FfmpegCodecToContainerKind(reader_->GetVideoCodecId());
}

void LFfmpegPacketReader::GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) {
  // The outputs keep the caller's values on failure; each pointer may also be null.
  if (failed_) return;
  const LImageFormat& image = reader_->OutputFormat().image;
  if (width) *width = image.width;
  if (height) *height = image.height;
  LRational aspect = GetStreamSampleAspect(reader_->FormatContext(), videoStream_, nullptr);
  if (aspectNum) *aspectNum = aspect.numerator;
  if (aspectDen) *aspectDen = aspect.denominator;
}

double LFfmpegPacketReader::GetFrameRate() {
  // No decoder is passed, so the rate comes from the container's fields or the default.
  return failed_ ? 30.0 : GetStreamFrameRate(reader_->FormatContext(), videoStream_, nullptr);
}

int64_t LFfmpegPacketReader::GetDurationMs() {
  return failed_ ? 0 : GetStreamDurationMs(reader_->FormatContext(), videoStream_);
}

int32_t LFfmpegPacketReader::GetRotation() {
  return failed_ ? 0 : GetStreamRotation(reader_->FormatContext(), videoStream_);
}
