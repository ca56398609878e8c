/*
 * Sets a reader up in two stages and tears it down again. Open stores the demuxer context, and
 * OpenVideo then adds a decoder, the working frames and, where the pixels need it, a scaler with
 * its own buffer. OpenVideo needs the demuxer first and keeps what it has built in members even
 * when a later step fails, so the destructor is the one place that frees them. CopyStreamHeaders
 * answers only after OpenVideo has fully succeeded.
 */
#include "media/ffmpeg/FfmpegMediaReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "base/files/BufferedFile.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/SettingsAccess.h"
#include "frame/AvPixelFormat.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegLocalInput.h"
#include "media/ffmpeg/SwfHeader.h"
#include "platform/NativePath.h"

LFFmpegMediaReader::LFFmpegMediaReader()
    : lastTime_(AV_NOPTS_VALUE),
      expectedTime_(AV_NOPTS_VALUE),
      audioLast_(AV_NOPTS_VALUE),
      audioExpected_(AV_NOPTS_VALUE),
      audioOrigin_(AV_NOPTS_VALUE) {
  output_.image.format = kPixelNone;
}

// fetch_sub returns the count before the decrement, so 1 means this was the last holder. The count
// starts at 1, so whoever creates a reader owes one Release.
void LFFmpegMediaReader::Release() {
  if (references_.fetch_sub(1) == 1) delete this;
}

LFFmpegMediaReader::~LFFmpegMediaReader() {
  const LFfmpegApi* api = GetFfmpegApi();
  FreeSwsContext(scaler_);
  if (api && api->frameFree) {
    api->frameFree(&convertFrame_);
    // A seek inside the decoded interval swaps the held pictures, so the
    // second decode frame may be either of them: each is freed once.
    AVFrame* frames[4] = {decodeFrames_[0], decodeFrames_[1], heldA_, heldB_};
    // Straight after OpenVideo the array is {D0, D1, D1, B}: entry 2 equals entry 1 and is
    // skipped, leaving three frees. A reader that never opened video has four nulls, which
    // collapse to one harmless call.
    for (int i = 0; i < 4; ++i) {
      bool seen = false;
      for (int k = 0; k < i; ++k) seen = seen || frames[k] == frames[i];
      AVFrame* frame = frames[i];
      if (!seen) api->frameFree(&frame);
    }
    api->frameFree(&audioFrame_);
  }
  if (api && api->swrFree) api->swrFree(&resampler_);
  CheckedFree(floats_);
  videoQueue_.Clear();
  audioQueue_.Clear();
  FreeCodecContext(&audio_);
  FreeCodecContext(&video_);
  CheckedFree(convertBuffer_);
  CloseFormat();
}

// Clearing format_ makes a second call do nothing. That matters for a derived reader that closes
// early in its own destructor, because the base destructor calls this again.
void LFFmpegMediaReader::CloseFormat() {
  const LFfmpegApi* api = GetFfmpegApi();
  if (format_ && api && api->closeInput) api->closeInput(&format_);
  format_ = nullptr;
}

bool LFFmpegMediaReader::Open(const char16_t* path) {
  if (format_) return false;
  // Only the file itself: the path is never read as another protocol's URL.
  AVFormatContext* format = OpenFfmpegLocalInput(path);
  if (!format) return false;
  LNativePath native(path);
  std::string url = std::string("file:") + native.c_str();
  format_ = format;
  url_ = url;
  if (format->iformat && format->iformat->name && std::strcmp(format->iformat->name, "swf") == 0) ApplySwfTiming(path);
  return true;
}

void LFFmpegMediaReader::ApplySwfTiming(const char16_t* path) {
  // The whole file is walked: a malformed one keeps FFmpeg's own values.
  constexpr uint64_t kMostSwfBytes = uint64_t(256) << 20;
  std::vector<uint8_t> bytes;
  LBufferedFile file;
  LSwfTiming timing;
  if (!file.Open(path, 0)) return;
  uint8_t piece[65536];
  // Reading stops at the end of the file or once the total passes 256 MiB. The last piece can
  // overshoot by up to 65536 bytes, and the check below then gives up without changing the
  // context.
  for (uint64_t n; bytes.size() <= kMostSwfBytes && (n = file.Read(piece, sizeof piece)) > 0;)
    bytes.insert(bytes.end(), piece, piece + n);
  if (bytes.size() > kMostSwfBytes || !ReadSwfFile(bytes.data(), bytes.size(), &timing)) return;
  // FFmpeg keeps durations in microseconds: 120 frames at 12 per second give 120 * 1000000 / 12 =
  // 10000000, ten seconds.
  format_->duration = static_cast<int64_t>(timing.frames * 1000000.0 / timing.rate);
  // The whole file is one key frame from the start.
  const LFfmpegApi* api = GetFfmpegApi();
  int index = api->findBestStream ? api->findBestStream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
  if (index >= 0 && api->addIndexEntry) api->addIndexEntry(format_->streams[index], 0, 0, 0, 0, AVINDEX_KEYFRAME);
}

int32_t LFFmpegMediaReader::GetVideoCodecId() const {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!format_ || !api || !api->findBestStream) return 0;
  int index = api->findBestStream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  return index < 0 ? 0 : format_->streams[index]->codecpar->codec_id;
}

bool LFFmpegMediaReader::OpenVideo() {
  const LFfmpegApi* api = GetFfmpegApi();
  // A set video_ also refuses a second try after a late failure, so half-built members are never
  // overwritten and leaked.
  if (!format_ || !api || !api->usable || video_) return false;
  int index = api->findBestStream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  AVStream* stream = format_->streams[index];
  const AVCodec* codec = api->findDecoder(stream->codecpar->codec_id);
  if (!codec) return false;
  AVCodecContext* context = api->allocContext(codec);
  if (!context) return false;
  // The stream's parameters are copied into our own context; nothing of the
  // demuxer's structures is shared.
  if (api->parametersToContext(context, stream->codecpar) < 0) {
    api->freeContext(&context);
    return false;
  }
  // The thread count and packet time base must be set before the codec is opened, as threading is
  // fixed at that point.
  context->thread_count = ChooseCodecThreadCount(context->codec_id);
  context->pkt_timebase = stream->time_base;
  int32_t width = context->width, height = context->height;
  // This checks the size the container declares, before the decoder can allocate for it. The size
  // is checked again below because a container that gives none takes the decoder's.
  if (width > kFfmpegMaxSide || height > kFfmpegMaxSide || OpenCodecContext(context, codec) < 0 ||
      context->pix_fmt == AV_PIX_FMT_NONE) {
    FreeCodecContext(&context);
    if (context) api->freeContext(&context);
    return false;
  }
  // From here the context belongs to the reader: the returns below free nothing and leave the
  // cleanup to the destructor.
  video_ = context;
  if (width < 1 || height < 1) {
    width = std::max(context->width, 0);
    height = std::max(context->height, 0);
  }
  if (width > kFfmpegMaxSide || height > kFfmpegMaxSide) return false;

  LImageFormat& out = output_.image;
  out.width = width;
  out.height = height;
  output_.frameRate = GetStreamFrameRate(format_, index, context);
  out.SetPixelAspect(GetStreamSampleAspect(format_, index, context));
  if (out.aspectNum <= 0 || out.aspectDen <= 0) out.SetPixelAspect({1, 1});

  decodeFrames_[0] = api->frameAlloc();
  decodeFrames_[1] = api->frameAlloc();
  heldB_ = api->frameAlloc();
  if (!decodeFrames_[0] || !decodeFrames_[1] || !heldB_) return false;
  // The picture being decoded and the one held at a seek's target.
  decoded_ = decodeFrames_[0];
  // heldA_ is a second name for decodeFrames_[1], not a frame of its own; only heldB_ has a
  // separate allocation.
  heldA_ = decodeFrames_[1];

  out.format = AvToPixelFormat(context->pix_fmt);
  if (context->pix_fmt == AV_PIX_FMT_YUV420P10LE) WriteSettingString(u"UsageStatsChoice", u"FMTP10LE", u"1");
  sourcePixelFormat_ = scalerSourceFormat_ = context->pix_fmt;
  // A decoder format without a counterpart here is delivered as BGRA. Raw video keeps its own
  // format but still takes the conversion path below.
  bool convert = out.format == kPixelNone;
  if (convert) {
    if (width < 1 || height < 1) return false;
    out.format = kPixelBgra32;
  }
  if (width < 1 || height < 1) return false;
  out.Set(out.format, width, height);

  if (context->codec_id == AV_CODEC_ID_RAWVIDEO || convert) {
    uint64_t bytes = out.GetPackedSize();
    // At four bytes a pixel, 16384 by 16384 comes to exactly 2^30 bytes, which equals the cap and
    // is still accepted.
    if (bytes == 0 || bytes > kFfmpegMaxPictureBytes) return false;
    convertBuffer_ = static_cast<uint8_t*>(CheckedMalloc(bytes + 64));
    convertFrame_ = api->frameAlloc();
    if (!convertBuffer_ || !convertFrame_ || !api->imageFillArrays) return false;
    int avFormat = PixelFormatToAv(out.format);
    // The frame only points into convertBuffer_ and does not own it, so the destructor frees the
    // two separately. Alignment 1 packs the rows without padding, matching the packed size used
    // for the allocation.
    if (api->imageFillArrays(convertFrame_->data, convertFrame_->linesize, convertBuffer_,
                             static_cast<AVPixelFormat>(avFormat), width, height, 1) < 0)
      return false;
    // Source and target sizes are equal, so the scaler only changes the pixel format.
    scaler_ = CreateSwsContext(width, height, context->pix_fmt, width, height, avFormat, SWS_BICUBIC);
    if (!scaler_) return false;
  }
  // A container starting at 1400000 microseconds gives an offset of -1400000, which moves its
  // first picture to time 0.
  if (format_->start_time != AV_NOPTS_VALUE) videoTimeOffset_ = -format_->start_time;
  // Set last, so the index stays -1 after any failure above, and CopyStreamHeaders relies on that.
  videoStream_ = index;
  return true;
}

// The values come from the container's parameters, not from the opened decoder, so they can differ
// from the output format.
bool LFFmpegMediaReader::CopyStreamHeaders(LStreamHeaders& headers) const {
  if (!format_ || videoStream_ < 0 || !video_) return false;
  const AVStream* stream = format_->streams[videoStream_];
  const AVCodecParameters* p = stream->codecpar;
  headers.codecType = p->codec_type;
  headers.codecId = p->codec_id;
  headers.codecTag = p->codec_tag;
  headers.format = p->format;
  headers.bitRate = p->bit_rate;
  headers.width = p->width;
  headers.height = p->height;
  headers.sampleAspect = {p->sample_aspect_ratio.num, p->sample_aspect_ratio.den};
  headers.timeBase = {stream->time_base.num, stream->time_base.den};
  headers.frameRate = {stream->avg_frame_rate.num, stream->avg_frame_rate.den};
  headers.profile = p->profile;
  headers.level = p->level;
  // Emptied first so that a reused struct does not keep an earlier stream's bytes. A stream
  // without extradata is still a success, with used at 0; if the append fails, the other fields
  // are already filled.
  headers.extradata.used = 0;
  headers.extradata.position = 0;
  if (p->extradata && p->extradata_size > 0)
    return headers.extradata.Append(p->extradata, static_cast<uint64_t>(p->extradata_size));
  return true;
}
