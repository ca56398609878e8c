/*
 * Derives a stream's length, rate, aspect and rotation from what the container tells, with
 * fallbacks for fields a file leaves unset. Each function finds its stream through StreamOf, where
 * a null context or an index out of range gives null and so a fixed default. The duration builds
 * on the single-picture test and the transport stream end; the other properties stand alone.
 */
#include <climits>
#include <cmath>
#include <string_view>

#include "base/math/Rational.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegMediaReader.h"

namespace {

const AVStream* StreamOf(AVFormatContext* format, int32_t index) {
  if (!format || index < 0 || static_cast<unsigned>(index) >= format->nb_streams) return nullptr;
  return format->streams[index];
}

}  // namespace

// FFmpeg's image2 demuxer also reads numbered picture sequences, so the name alone is not enough.
// An unknown frame count is 0 and an unknown duration is negative, and both pass as a single
// picture.
bool IsSinglePictureFile(AVFormatContext* format, int32_t index) {
  const AVStream* stream = StreamOf(format, index);
  return stream && format->iformat && format->iformat->name &&
         std::string_view(format->iformat->name) == "image2" && stream->nb_frames <= 1 && stream->duration <= 1;
}

int64_t TransportStreamEndUs(AVFormatContext* format, int32_t index) {
  // A transport stream's durations are estimates that can end a stream
  // well before its last packet (AAC by 0.3 s); the file's end, which the
  // last packets give, bounds the stream from below.
  const AVStream* stream = StreamOf(format, index);
  // The result is the time from the stream's own start to the file's end, in microseconds, or -1
  // for other formats and when a needed time is unset.
  const LFfmpegApi* api = GetFfmpegApi();
  if (!stream || !api || !api->rescaleQRnd || !format->iformat || !format->iformat->name ||
      std::string_view(format->iformat->name) != "mpegts")
    return -1;
  if (format->start_time == AV_NOPTS_VALUE || format->duration <= 0 || stream->start_time == AV_NOPTS_VALUE ||
      stream->time_base.num == 0 || stream->time_base.den == 0)
    return -1;
  // With the file starting at 1400000 and lasting 10000000, a stream start of 135000 ticks at
  // 1/90000 is 1500000, so the result is 9900000. Rounding the start down keeps the span from
  // coming out short.
  int64_t startUs = api->rescaleQRnd(stream->start_time, stream->time_base, AVRational{1, 1000000},
                                     static_cast<AVRounding>(AV_ROUND_DOWN));
  return format->start_time + format->duration - startUs;
}

int64_t GetStreamDurationMs(AVFormatContext* format, int32_t index) {
  const AVStream* stream = StreamOf(format, index);
  const LFfmpegApi* api = GetFfmpegApi();
  if (!stream || !api) return 0;
  // Like the picture formats read through their pipes.
  if (IsSinglePictureFile(format, index)) return INT_MAX;
  // Both zero and "no time" count as an unset duration and lead on to the file's.
  if (stream->duration != 0 && stream->duration != AV_NOPTS_VALUE) {
    if (stream->time_base.num != 0 && stream->time_base.den != 0 && api->rescaleQRnd) {
      // Rounded up so the last part of a millisecond is not cut off: 1001 ticks at 1/30000 become
      // 34 ms.
      int64_t ms = api->rescaleQRnd(stream->duration, stream->time_base, AVRational{1, 1000},
                                    static_cast<AVRounding>(AV_ROUND_UP));
      // The later end wins: an estimate of 9600 ms gives way to an end at 9900001 us, rounded up
      // to 9901 ms.
      int64_t endUs = TransportStreamEndUs(format, index);
      if (endUs > 0 && (endUs + 999) / 1000 > ms) ms = (endUs + 999) / 1000;
      return ms;
    }
    return static_cast<int64_t>(stream->duration * 1000 * 0.000001);
  }
  // The file's duration is in microseconds, whatever the stream's time base: 5000000 gives 5000
  // ms.
  if (format->duration != AV_NOPTS_VALUE) return static_cast<int64_t>(format->duration * 1000 * 0.000001);
  // An unknown length is reported like a still picture's, as the largest int.
  return INT_MAX;
}

double GetStreamFrameRate(AVFormatContext* format, int32_t index, const AVCodecContext* decoder) {
  const AVStream* stream = StreamOf(format, index);
  if (!stream) return 30.0;
  // An unset rate becomes 0, which fails the tests below and passes the choice to the next source:
  // the average rate, then the base rate, then the decoder, then 30. An AVI time base of
  // 1001/30000 comes before all of these and gives about 29.97.
  auto rate = [](AVRational r) { return r.num != 0 && r.den != 0 ? static_cast<double>(r.num) / r.den : 0.0; };
  // AVI streams count frames in their time base.
  if (format->iformat && format->iformat->name && std::string_view(format->iformat->name) == "avi" &&
      stream->time_base.num != 0 && stream->time_base.den != 0)
    return static_cast<double>(stream->time_base.den) / stream->time_base.num;
  if (double r = rate(stream->avg_frame_rate); r > 0) return r;
  if (double r = rate(stream->r_frame_rate); r > 0) return r;
  if (decoder && decoder->time_base.num != 0 && decoder->time_base.den != 0)
    return static_cast<double>(decoder->time_base.den) / decoder->time_base.num;
  return 30.0;
}

LRational GetStreamSampleAspect(AVFormatContext* format, int32_t index, const AVCodecContext* decoder) {
  const AVStream* stream = StreamOf(format, index);
  // 0:0 tells a missing stream from one without an aspect, which gets 1:1.
  if (!stream) return {0, 0};
  AVRational sar = stream->sample_aspect_ratio;
  if (sar.num == 0 || sar.den == 0) sar = stream->codecpar->sample_aspect_ratio;
  if ((sar.num == 0 || sar.den == 0) && decoder) sar = decoder->sample_aspect_ratio;
  LRational r = sar.num != 0 && sar.den != 0 ? LRational{sar.num, sar.den} : LRational{1, 1};
  ReduceRational(r);
  return r;
}

int32_t GetStreamRotation(AVFormatContext* format, int32_t index) {
  const AVStream* stream = StreamOf(format, index);
  const LFfmpegApi* api = GetFfmpegApi();
  if (!stream || !api || !api->streamSideData || !api->displayRotation) return 0;
  size_t size = 0;
  const uint8_t* matrix = api->streamSideData(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // A display matrix is nine 32-bit values, so shorter side data is ignored.
  if (!matrix || size < 9 * sizeof(int32_t)) return 0;
  double ccw = api->displayRotation(reinterpret_cast<const int32_t*>(matrix));
  // A degenerate matrix gives NaN, which lround cannot convert to a meaningful number.
  if (!std::isfinite(ccw)) return 0;
  // The matrix turns counter-clockwise; the picture is shown turned clockwise.
  long turn = std::lround(-ccw) % 360;
  // The remainder keeps its sign: 90 degrees counter-clockwise gives -90 and then 270.
  if (turn < 0) turn += 360;
  // Other angles are not rounded to a quarter turn: 45 gives 0.
  return turn == 90 || turn == 180 || turn == 270 ? static_cast<int32_t>(turn) : 0;
}
