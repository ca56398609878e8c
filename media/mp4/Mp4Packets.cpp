// Packets of the selected track with decode and presentation stamps, key
// flags and edit-list shifts; seeks; and the stream facts the container
// reader interface asks for.
#include <cmath>

#include "base/math/Rational.h"
#include "media/mp4/Mp4Reader.h"

namespace {

// Integer and float PCM kinds, whose constant-size samples are read a chunk
// at a time.
bool IsPcmKind(uint32_t codec) {
  return codec == kAudioCodecPcm || codec == kAudioCodecPcmFloat32 || codec == kAudioCodecPcmFloat64 ||
         codec == kAudioCodecMuLaw || codec == kAudioCodecALaw;
}

// Most sample frames in one PCM packet: chunks may be very long.
constexpr uint64_t kMaxPcmFramesPerPacket = 1024;

int64_t ClampToInt64(uint64_t v) { return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v); }

}  // namespace

uint64_t LMp4Reader::FrameBytes(const LMp4Track& track) const {
  if (!track.IsAudio() || !IsPcmKind(track.audio.codec)) return 0;
  return uint64_t{track.audio.channels} * (track.audio.bitsPerSample / 8);
}

int64_t LMp4Reader::EditShift(const LMp4Track& track, int64_t pts, bool* edited) const {
  *edited = false;
  if (!track.edits.used) return 0;
  uint32_t timescale = track.mediaTimescale ? track.mediaTimescale : 1000;
  int64_t delay = RescaleRounded(track.startDelayMs, timescale, 1000, kRoundNearest);
  int64_t running = 0, add = 0;
  for (uint64_t e = 0; e < track.edits.used; ++e) {
    const LMp4EditEntry& edit = track.edits[e];
    if (edit.mediaTime == -1) continue;
    int64_t span = RescaleRounded(edit.segmentDuration, timescale, movieTimescale_, kRoundNearest);
    running = span > 0 && running > INT64_MAX - span ? INT64_MAX : running + span;
    add = delay - edit.mediaTime;
    *edited = true;
    if (pts <= running) break;
  }
  // Samples past the last edit keep that edit's shift rather than none, so
  // the stamps stay continuous.
  return add;
}

int64_t LMp4Reader::FirstEditShift(const LMp4Track& track) const {
  bool edited = false;
  return EditShift(track, INT64_MIN, &edited);
}

bool LMp4Reader::ReadPacket(LMediaPacket& packet) { return selected_ && ReadTrackPacket(*selected_, packet); }

bool LMp4Reader::ReadTrackPacket(LMp4Track& track, LMediaPacket& packet) {
  uint64_t i = track.readPosition;
  LMp4Cursors& c = track.cursors;
  if (i < c.highestRead) track.ResetCursors();

  // The chunk that holds sample i.
  while (c.chunkEntry < track.stsc.used && i >= c.chunkFirstSample + track.stsc[c.chunkEntry].samplesPerChunk) {
    c.chunkFirstSample += track.stsc[c.chunkEntry].samplesPerChunk;
    ++c.chunkEntry;
    c.offsetSample = UINT64_MAX;
  }
  if (c.chunkEntry >= track.stsc.used) return false;
  const LMp4SampleToChunk& chunk = track.stsc[c.chunkEntry];
  if (chunk.firstChunk == 0 || chunk.firstChunk > track.chunkOffsets.used) return false;
  if (chunk.descriptionIndex == 0) return false;
  uint64_t chunkOffset = track.chunkOffsets[chunk.firstChunk - 1];

  uint64_t offset, size, next = i + 1;
  uint64_t frame = FrameBytes(track);
  if (track.constantSampleSize != 0) {
    if (track.sampleCount != 0 && i >= track.sampleCount) return false;
    uint64_t s = track.constantSampleSize;
    if (frame > 0 && s <= frame) {
      // PCM whose size entry counts sample frames (or less): the chunk's
      // frames, a bounded run at a time.
      uint64_t run = c.chunkFirstSample + chunk.samplesPerChunk - i;
      if (track.sampleCount != 0 && run > track.sampleCount - i) run = track.sampleCount - i;
      if (run > kMaxPcmFramesPerPacket) run = kMaxPcmFramesPerPacket;
      next = i + run;
      s = frame;
      size = run * frame;
    } else {
      size = s;
    }
    offset = SaturatingAdd(chunkOffset, (i - c.chunkFirstSample) * s);
  } else {
    if (i >= track.sampleSizes.used) return false;
    uint64_t from = c.chunkFirstSample;
    offset = chunkOffset;
    if (c.offsetSample != UINT64_MAX && c.offsetSample >= from && c.offsetSample <= i) {
      from = c.offsetSample;
      offset = c.offsetOfSample;
    }
    for (uint64_t k = from; k < i; ++k) offset = SaturatingAdd(offset, track.sampleSizes[k]);
    c.offsetSample = i;
    c.offsetOfSample = offset;
    if (offset == 0) return false;
    size = track.sampleSizes[i];
  }

  if (size != 0) {
    // Sizes come from the file: a sample that does not fit in it ends the
    // stream before anything is allocated.
    if (offset > fileSize_ || size > fileSize_ - offset) return false;
    uint8_t* buffer = packet.ReserveBuffer(static_cast<int64_t>(size));
    if (!buffer || !ReadAt(offset, buffer, size)) return false;
    packet.data = buffer;
  } else {
    packet.data = packet.buffer;  // an empty sample is delivered empty
  }
  packet.size = static_cast<int64_t>(size);

  uint32_t timescale = track.mediaTimescale ? track.mediaTimescale : 1000;
  int64_t dts = ClampToInt64(track.DecodeTimeAt(i, &c.sttsEntry, &c.sttsFirstSample, &c.sttsTimeBefore));
  int64_t pts = dts;
  int32_t compositionOffset = 0;
  if (track.CompositionOffsetAt(i, &c.cttsEntry, &c.cttsFirstSample, &compositionOffset))
    pts = dts + compositionOffset;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = static_cast<int32_t>(timescale > INT32_MAX ? INT32_MAX : timescale);

  // Key frame: without a sync table every sample is one. The cursor passes
  // the entries before this sample first, so a forward seek lands right.
  packet.keyFrame = 1;
  if (track.syncSamples.used) {
    while (c.syncEntry < track.syncSamples.used && track.syncSamples[c.syncEntry] < i + 1) ++c.syncEntry;
    packet.keyFrame = c.syncEntry < track.syncSamples.used && track.syncSamples[c.syncEntry] == i + 1;
    while (c.syncEntry < track.syncSamples.used && track.syncSamples[c.syncEntry] <= i + 1) ++c.syncEntry;
  }

  // The edit list places the track on the movie's time line as ffmpeg
  // does: a media time moves to its edit's start, so the first presented
  // sample starts at 0 (B-frame reordering) and the audio encoder's priming
  // lies before 0, where the sound source skips it.
  bool edited = false;
  int64_t add = EditShift(track, pts, &edited);
  pts += add;
  dts += add;

  track.readPosition = next;
  c.highestRead = next;

  if (pts < 0 && !edited) {
    if (dts >= 0) {
      pts = dts;
    } else if (track.stts.used) {
      pts = ClampToInt64(i * track.stts[0].delta);
    }
  }
  packet.pts = pts;
  packet.dts = dts;
  return true;
}

bool LMp4Reader::Seek(int64_t timeMs) {
  if (!videoTrack_) return false;
  int64_t target = RescaleRounded(timeMs, videoTrack_->mediaTimescale, 1000, kRoundTowardZero);
  return videoTrack_->Seek(target - FirstEditShift(*videoTrack_), 0);
}

bool LMp4Reader::SeekWithMargin(int64_t timeMs, int64_t marginMs) {
  if (!videoTrack_) return false;
  uint32_t ts = videoTrack_->mediaTimescale;
  return videoTrack_->Seek(RescaleRounded(timeMs, ts, 1000, kRoundTowardZero) - FirstEditShift(*videoTrack_),
                           RescaleRounded(marginMs, ts, 1000, kRoundTowardZero));
}

int32_t LMp4Reader::GetVideoStreamId() { return videoTrack_ ? static_cast<int32_t>(videoTrack_->trackId) : -1; }
int32_t LMp4Reader::GetAudioStreamId() { return audioTrack_ ? static_cast<int32_t>(audioTrack_->trackId) : -1; }
int32_t LMp4Reader::GetVideoCodec() { return videoTrack_ ? static_cast<int32_t>(videoTrack_->video.codec) : 0; }

void LMp4Reader::GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) {
  if (!videoTrack_) return;
  *width = static_cast<int32_t>(videoTrack_->video.width);
  *height = static_cast<int32_t>(videoTrack_->video.height);
  *aspectNum = static_cast<int32_t>(videoTrack_->video.aspectNum);
  *aspectDen = static_cast<int32_t>(videoTrack_->video.aspectDen);
}

double LMp4Reader::GetFrameRate() {
  if (!videoTrack_ || videoTrack_->mediaDuration == 0) return 0.0;
  return static_cast<double>(videoTrack_->mediaTimescale) * static_cast<double>(videoTrack_->SampleTotal()) /
         static_cast<double>(videoTrack_->mediaDuration);
}

int64_t LMp4Reader::GetDurationMs() {
  return RescaleRounded(ClampToInt64(movieDuration_), 1000, movieTimescale_, kRoundTowardZero);
}

int32_t LMp4Reader::GetRotation() {
  if (!videoTrack_) return 0;
  // 16.16 for a, b, c, d, x, y; 2.30 for u, v, w.
  auto convert = [](const int32_t* m, double out[3][3]) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) out[r][k] = m[3 * r + k] / (k == 2 ? 1073741824.0 : 65536.0);
  };
  double movie[3][3], track[3][3];
  convert(matrix_, movie);
  convert(videoTrack_->matrix, track);
  double p00 = 0, p01 = 0;
  for (int k = 0; k < 3; ++k) {
    p00 += movie[0][k] * track[k][0];
    p01 += movie[0][k] * track[k][1];
  }
  double angle = std::atan2(p01, p00) * 180.0 / 3.14159265358979323846;
  if (angle < 0) angle += 360.0;
  return static_cast<int32_t>(angle + 0.5) % 360;
}

int64_t LMp4Reader::GetNextKeyFrameMs() {
  if (!videoTrack_ || videoTrack_->mediaTimescale == 0) return kNextKeyFrameUnknown;
  LMp4Track& t = *videoTrack_;
  uint64_t number;
  if (t.syncSamples.used) {
    uint64_t k = 0;
    while (k < t.syncSamples.used && t.syncSamples[k] <= t.readPosition) ++k;
    if (k == t.syncSamples.used) return kNoNextKeyFrame;
    number = t.syncSamples[k];
  } else {
    if (t.readPosition >= t.SampleTotal()) return kNoNextKeyFrame;
    number = t.readPosition + 1;
  }
  // The key frame's presentation time on the movie's time line.
  uint64_t index = number - 1, entry = 0, first = 0;
  int32_t offset = 0;
  if (!t.CompositionOffsetAt(index, &entry, &first, &offset)) offset = 0;
  int64_t time = ClampToInt64(t.SampleTime(index)) + offset + FirstEditShift(t);
  return RescaleRounded(time, 1000, t.mediaTimescale, kRoundTowardZero);
}

int64_t LMp4Reader::GetAudioLength() {
  if (!audioTrack_) return 0;
  // The sound runs to its last sample from where the edit list puts it.
  int64_t total = ClampToInt64(audioTrack_->TotalDuration()) + FirstEditShift(*audioTrack_);
  if (total < 0) total = 0;
  uint32_t rate = audioTrack_->audio.sampleRate, ts = audioTrack_->mediaTimescale;
  if (rate == ts) return total;
  return RescaleRounded(total, rate, ts, kRoundDown);
}

int64_t LMp4Reader::GetSampleCount() { return selected_ ? selected_->sampleCount : 0; }

uint32_t LMp4Reader::GetBitRate() {
  if (!selected_) return 0;
  LMp4Track& t = *selected_;
  if (t.IsAudio() && GetAudioCodec() == kAudioCodecPcm && t.audio.sampleRate > 0 && t.audio.channels > 0 &&
      t.audio.bitsPerSample > 0) {
    uint64_t rate = uint64_t{t.audio.sampleRate} * t.audio.channels * t.audio.bitsPerSample;
    return rate > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(rate);
  }
  uint64_t bytes = 0;
  if (t.constantSampleSize)
    bytes = uint64_t{t.constantSampleSize} * t.sampleCount;
  else
    for (uint64_t k = 0; k < t.sampleSizes.used; ++k) bytes += t.sampleSizes[k];
  if (bytes == 0) return 0;
  double seconds;
  if (t.mediaDuration && t.mediaTimescale)
    seconds = static_cast<double>(t.mediaDuration) / t.mediaTimescale;
  else if (!t.IsAudio())
    seconds = static_cast<double>(GetDurationMs()) / 1000.0;
  else
    seconds = GetSampleRate() ? static_cast<double>(GetAudioLength()) / GetSampleRate() : 0.0;
  if (!(seconds > 0)) return 0;
  double rate = static_cast<double>(bytes) * 8.0 / seconds + 0.5;
  return rate >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(rate);
}

int32_t LMp4Reader::GetSampleRate() { return audioTrack_ ? static_cast<int32_t>(audioTrack_->audio.sampleRate) : 0; }
uint8_t LMp4Reader::GetChannels() { return audioTrack_ ? audioTrack_->audio.channels : 0; }

bool LMp4Reader::SeekAudioSample(int64_t sample) {
  if (!audioTrack_) return false;
  uint32_t rate = audioTrack_->audio.sampleRate, ts = audioTrack_->mediaTimescale;
  int64_t position = sample;
  if (rate != ts) {
    if (rate == 0) return false;
    position = RescaleRounded(sample, ts, rate, kRoundDown);
  }
  return audioTrack_->Seek(position - FirstEditShift(*audioTrack_), 0);
}

int32_t LMp4Reader::GetAudioCodec() {
  if (!audioTrack_) return 0;
  int32_t codec = static_cast<int32_t>(audioTrack_->audio.codec);
  return codec == kAudioCodecMpegLayerUnknown ? ResolveMpegAudioLayer() : codec;
}

const uint8_t* LMp4Reader::GetAudioCodecData() { return audioTrack_ ? audioTrack_->audioCodecData : nullptr; }
uint64_t LMp4Reader::GetAudioCodecDataSize() { return audioTrack_ ? audioTrack_->audioCodecDataSize : 0; }

int32_t LMp4Reader::ResolveMpegAudioLayer() {
  if (!selected_) return kAudioCodecMp3;
  // The first packet's header tells the layer, whatever the read position;
  // the read state is put back whole, so the caller's reading goes on
  // undisturbed.
  LMp4Track& t = *selected_;
  uint64_t position = t.readPosition;
  LMp4Cursors cursors = t.cursors;
  t.readPosition = 0;
  LMediaPacket probe;
  int32_t codec = kAudioCodecMp3;
  if (ReadTrackPacket(t, probe) && probe.size >= 2) {
    uint32_t layer = (probe.data[1] >> 1) & 3;
    if (layer == 2 || layer == 3) codec = kAudioCodecMpegLayer12;
  }
  t.readPosition = position;
  t.cursors = cursors;
  return codec;
}
