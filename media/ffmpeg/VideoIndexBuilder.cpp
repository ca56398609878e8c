/*
 * Reads a file packet by packet and turns packets of its best video stream into index entries. A
 * running offset in microseconds is added to their stamps; it starts as minus the container's
 * start time and changes when the clock jumps or the first picture lies far from zero. Each video
 * packet is shifted, checked for a jump, then recorded or dropped, and its time drives the
 * progress. After the last packet the duration is worked out and the input is sought back. A
 * cancel or a failed final seek leaves the entries gathered so far in the index.
 */
#include "media/ffmpeg/VideoIndexBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegLocalInput.h"

namespace {

constexpr int64_t kJumpUs = 10000000;
constexpr int64_t kFirstStampLimitUs = 20000000;
const AVRational kMicroseconds = {1, 1000000};

// Holds the address of the caller's pointer, so every return after the open closes the input.
class LInputCloser {
 public:
  explicit LInputCloser(AVFormatContext** format) : format_(format) {}
  ~LInputCloser() { CloseFfmpegLocalInput(format_); }

 private:
  AVFormatContext** format_;
};

class LPacketHolder {
 public:
  explicit LPacketHolder(const LFfmpegApi* api) : api_(api), packet(api->packetAlloc()) {}
  ~LPacketHolder() { api_->packetFree(&packet); }
  const LFfmpegApi* api_;
  AVPacket* packet;
};

int64_t Rescale(const LFfmpegApi* api, int64_t v, AVRational from, AVRational to, AVRounding rounding) {
  // AV_ROUND_PASS_MINMAX hands INT64_MIN and INT64_MAX through unscaled, so a missing stamp
  // (AV_NOPTS_VALUE) stays missing.
  return api->rescaleQRnd(v, from, to, static_cast<AVRounding>(rounding | AV_ROUND_PASS_MINMAX));
}

}  // namespace

int BuildVideoIndex(LProgressSink& sink, const char16_t* mediaPath, LVideoIndex& index) {
  sink.SetDeterminate();
  if (mediaPath) sink.SetText(mediaPath, 1);
  index.entries.clear();
  index.durationMs = 0;
  AVFormatContext* format = OpenFfmpegLocalInput(mediaPath);
  if (!format) return 2;
  LInputCloser closer(&format);
  const LFfmpegApi* api = GetFfmpegApi();
  int stream = api->findBestStream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return 2;
  AVStream* video = format->streams[stream];
  AVCodecID codecId = video->codecpar->codec_id;
  if (codecId == AV_CODEC_ID_NONE || !api->findDecoder(codecId)) return 2;
  if (sink.IsCancelled()) return 1;
  AVRational tb = video->time_base;
  if (tb.num <= 0 || tb.den <= 0) return 2;
  bool mpeg12 = codecId == AV_CODEC_ID_MPEG1VIDEO || codecId == AV_CODEC_ID_MPEG2VIDEO;
  bool matroska = format->iformat && format->iformat->name && std::strstr(format->iformat->name, "matroska");
  bool discontinuous = format->iformat && (format->iformat->flags & AVFMT_TS_DISCONT);
  // The frame interval the stream declares moves the expected time on.
  AVRational frameStep = {0, 1};
  if (video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0)
    frameStep = {video->avg_frame_rate.den, video->avg_frame_rate.num};
  int64_t probeDurationMs = format->duration > 0 ? format->duration / 1000 : 1;

  int64_t offsetUs = format->start_time != AV_NOPTS_VALUE ? -format->start_time : 0;
  index.entries.reserve(100000);
  // Declared after the closer, so the packet is freed before the input is closed.
  LPacketHolder holder(api);
  AVPacket* packet = holder.packet;
  if (!packet) return 2;
  int64_t expected = AV_NOPTS_VALUE, last = AV_NOPTS_VALUE;
  int64_t lastAddedPts = INT64_MIN, maxPts = INT64_MIN, maxDts = INT64_MIN, lastDuration = 0;
  bool start = matroska, firstVideo = true;
  std::vector<int64_t> lateDts;
  double lastFraction = -1;
  for (int64_t n = 0;; ++n) {
    if (n % 2048 == 0 && sink.IsCancelled()) return 1;
    if (api->readFrame(format, packet) < 0) break;
    if (packet->stream_index != stream || (mpeg12 && packet->pos < 0)) {
      api->packetUnref(packet);
      continue;
    }
    int64_t pts = packet->pts, dts = packet->dts;
    // Worked out anew for each packet, since a jump found further down changes offsetUs.
    int64_t shift = Rescale(api, offsetUs, kMicroseconds, tb, AV_ROUND_NEAR_INF);
    if (pts != AV_NOPTS_VALUE) pts += shift;
    if (dts != AV_NOPTS_VALUE) dts += shift;
    // expected is the time predicted from the packets before. With 5 s expected and a stamp of 95
    // s, d is 90 s, over the 10 s limit: the offset falls by 90 s, this packet lands on 5 s and
    // the packets behind it follow on from there.
    if (discontinuous && pts != AV_NOPTS_VALUE && expected != AV_NOPTS_VALUE) {
      int64_t t = Rescale(api, pts, tb, kMicroseconds, AV_ROUND_NEAR_INF);
      int64_t d = t - expected;
      if (std::llabs(d) > kJumpUs || (last != AV_NOPTS_VALUE && t + (matroska ? kJumpUs : 1) < last)) {
        offsetUs -= d;
        int64_t dTb = Rescale(api, d, kMicroseconds, tb, AV_ROUND_NEAR_INF);
        pts -= dTb;
        if (dts != AV_NOPTS_VALUE) dts -= dTb;
      }
    }
    if (firstVideo) {
      if (pts != AV_NOPTS_VALUE) {
        int64_t t = Rescale(api, pts, tb, kMicroseconds, AV_ROUND_UP);
        if (std::llabs(t) > kFirstStampLimitUs) {
          // A clock far from zero (a broadcast capture): the first picture at 0.
          int64_t oldShift = shift;
          pts -= oldShift;
          if (dts != AV_NOPTS_VALUE) dts -= oldShift;
          offsetUs = -Rescale(api, pts, tb, kMicroseconds, AV_ROUND_NEAR_INF);
          int64_t newShift = Rescale(api, offsetUs, kMicroseconds, tb, AV_ROUND_NEAR_INF);
          pts += newShift;
          if (dts != AV_NOPTS_VALUE) dts += newShift;
        }
      }
      // start lets the first Matroska packets in without a picture time. It needs a key packet
      // with a decode stamp in front, and it ends at the first picture time recorded.
      if (start && (!(packet->flags & AV_PKT_FLAG_KEY) || packet->dts == AV_NOPTS_VALUE)) start = false;
      firstVideo = false;
    }
    if (expected == AV_NOPTS_VALUE) expected = last;
    if (pts != AV_NOPTS_VALUE) expected = Rescale(api, pts, tb, kMicroseconds, AV_ROUND_NEAR_INF);
    last = expected;

    bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    // Outside a clock jump, only a picture time above the last recorded one counts as later, so
    // stamps 0, 3, 1, 2, 6 leave entries for 0, 3 and 6. The list has to begin with a key packet.
    bool later = pts != AV_NOPTS_VALUE && pts > lastAddedPts;
    if ((later || start) && (!index.entries.empty() || key)) {
      // At 25 frames a second the step is 1/25, which moves the prediction on by 40000
      // microseconds.
      if (frameStep.num > 0 && expected != AV_NOPTS_VALUE)
        expected += static_cast<int64_t>(frameStep.num) * 1000000 / frameStep.den;
      LVideoIndexEntry entry;
      entry.pts = pts;
      if (start && pts == AV_NOPTS_VALUE) entry.pts = dts != AV_NOPTS_VALUE ? dts : maxDts;
      entry.dts = dts == AV_NOPTS_VALUE ? kIndexNoStamp : dts;
      entry.position = packet->pos;
      entry.key = key ? 1 : 0;
      if (later) start = false;
      if (index.entries.size() >= index.entries.max_size() - 1) {
        api->packetUnref(packet);
        break;
      }
      index.entries.push_back(entry);
      lastAddedPts = pts == AV_NOPTS_VALUE ? INT64_MIN : pts;
      if (pts != AV_NOPTS_VALUE) maxPts = std::max(maxPts, pts);
      if (dts != AV_NOPTS_VALUE) maxDts = std::max(maxDts, dts);
      lastDuration = packet->duration;
      if (dts != AV_NOPTS_VALUE && dts > maxPts) lateDts.push_back(dts);
    }
    if (last != AV_NOPTS_VALUE) {
      double fraction = static_cast<double>(last / 1000) / static_cast<double>(std::max<int64_t>(probeDurationMs, 1));
      // Reported only in steps of at least 1%, beginning with the first timed packet because
      // lastFraction starts at -1.
      if (fraction - lastFraction >= 0.01) {
        sink.SetProgress(std::clamp(fraction, 0.0, 1.0));
        lastFraction = fraction;
      }
    }
    api->packetUnref(packet);
  }
  if (index.entries.empty()) return 2;
  int64_t end;
  if (mpeg12) end = maxPts;
  else if (video->duration != 0 && video->duration != AV_NOPTS_VALUE)
    end = video->duration;
  else
    end = (maxDts != INT64_MIN ? maxDts : maxPts) + lastDuration;
  // Decode stamps that later picture times caught up with are dropped; those left lie past maxPts
  // and, once sorted, extend the list in order.
  lateDts.erase(std::remove_if(lateDts.begin(), lateDts.end(), [&](int64_t s) { return s <= maxPts; }),
                lateDts.end());
  std::sort(lateDts.begin(), lateDts.end());
  for (int64_t s : lateDts) index.entries.push_back({s, s, -1, 0});
  // Rounded up: in a time base of 1/90000, an end of 450001 is 5000.01 ms and gives 5001.
  int64_t ms = Rescale(api, end, tb, {1, 1000}, AV_ROUND_UP);
  index.durationMs = static_cast<int32_t>(std::clamp<int64_t>(ms, 0, INT32_MAX));
  int64_t back = std::max<int64_t>(0, -Rescale(api, offsetUs, kMicroseconds, tb, AV_ROUND_NEAR_INF));
  if (api->seekFrame(format, stream, back, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) return 2;
  return 0;
}
