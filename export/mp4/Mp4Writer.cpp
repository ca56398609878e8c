/*
 * Builds an MP4 or QuickTime file as packets arrive. Begin writes the brand box, an optional
 * reserved region and the "mdat" header; WritePacket works out each packet's times and has
 * AddSample append its bytes and record them in the track's table; Finish patches the "mdat" size
 * and writes the movie box. A packet is refused unless its track was added and Begin has run. The
 * form of the codec data decides whether AddSample turns start codes into lengths. A failed sample
 * write sets failed_, which stops later packets and makes Finish return false.
 */
#include "export/mp4/Mp4Writer.h"

#include <algorithm>
#include <cstring>

#include "base/formats/AnnexB.h"
#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/math/Rational.h"
#include "export/jobs/NalConversion.h"
#include "platform/Clock.h"

namespace {

int64_t WallSeconds() { return static_cast<int64_t>(PlatformTickCount64() / 1000); }

// Start code at data[i]: its length (3 or 4), else 0.
int StartCodeAt(const uint8_t* data, uint64_t size, uint64_t i) {
  if (i + 3 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return 3;
  if (i + 4 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1) return 4;
  return 0;
}

}  // namespace

// The output is borrowed: nothing here deletes it, and it must outlive the writer because the
// subclass destructors call Finish.
LMp4WriterBase::LMp4WriterBase(const LExportSettings& settings, LOutputFile* output, bool quickTime)
    : output_(output), quickTime_(quickTime) {
  settings.GetCodecParams(&params_);
  frameRate_ = settings.frameRate;
}

// The subclass destructors run first and call Finish, so the sample tables are still intact when
// the movie box is written.
LMp4WriterBase::~LMp4WriterBase() {
  for (LMp4WriterTrack& track : tracks) {
    CheckedFree(track.codecPrivate);
    CheckedFree(track.samples);
    CheckedFree(track.spherical);
  }
}

int32_t LMp4WriterBase::Mp4AddVideoTrack(int32_t width, int32_t height, double fps) {
  int32_t codec = params_.videoCodec;
  if (videoStream >= 0 || (codec != kCodecH264 && codec != kCodecHevc && codec != kCodecMpeg4) || !(fps > 0))
    return -1;
  int32_t index = audioStream >= 0 ? 1 : 0;
  LMp4WriterTrack& track = tracks[index];
  track.kind = 0;
  track.width = (width + 1) & ~1;
  track.height = (height + 1) & ~1;
  LRational frame = DoubleToRational(1.0 / fps);
  if (frame.denominator > 65535) frame = DoubleToRational(1.0 / (static_cast<int64_t>(fps * 100) * 0.01));
  if (frame.denominator <= 0 || frame.numerator <= 0) return -1;
  frameNum_ = frame.numerator;
  frameDen_ = frame.denominator;
  // Doubling the denominator gives a finer time scale in which a frame still lasts a whole number
  // of units. A frame of 1/30 s gives 30 * 512 = 15360, and a default duration of 512.
  int64_t scale = frame.denominator;
  while (scale < 10000) scale *= 2;
  track.timeScale = static_cast<int32_t>(scale);
  track.defaultDuration =
      static_cast<int32_t>(RescaleRounded(frame.numerator, scale, frame.denominator, kRoundNearest));
  track.entryType = codec == kCodecH264 ? FourCCBE("avc1") : codec == kCodecHevc ? FourCCBE("hvc1") : FourCCBE("mp4v");
  videoStream = index;
  ++trackCount_;
  return index;
}

int32_t LMp4WriterBase::Mp4AddAudioTrack(int32_t sampleRate, int32_t channels) {
  if (audioStream >= 0) return -1;
  int32_t index = videoStream >= 0 ? 1 : 0;
  LMp4WriterTrack& track = tracks[index];
  track.kind = 1;
  track.channels = static_cast<uint8_t>(channels > 0 && channels < 256 ? channels : 2);
  track.sampleRate = params_.sampleRate > 0 ? params_.sampleRate : sampleRate;
  if (track.sampleRate <= 0) return -1;
  track.timeScale = track.sampleRate;
  int32_t codec = params_.audioCodec;
  // Samples in one encoded frame. WritePacket moves the audio clock on by this much per packet, so
  // each packet has to hold exactly one frame.
  track.frameSize = codec == kCodecAmrNb ? 160
                    : codec == kCodecMp3 ? (track.sampleRate < 32000 ? 576 : 1152)
                    : codec == kCodecAac ? 1024
                    : codec == kCodecAc3 ? 256
                                         : 0;
  track.defaultDuration = track.frameSize;
  track.bitrate = params_.audioBitrate * 1000;
  track.entryType = FourCCBE("mp4a");
  audioStream = index;
  ++trackCount_;
  return index;
}

void LMp4WriterBase::SetSphericalText(const char* text) {
  if (videoStream < 0) return;
  LMp4WriterTrack& track = tracks[videoStream];
  CheckedFree(track.spherical);
  track.spherical = nullptr;
  if (!text) return;
  size_t n = strlen(text);
  track.spherical = static_cast<char*>(CheckedMalloc(n + 1));
  if (track.spherical) memcpy(track.spherical, text, n + 1);
}

namespace {

// The length is set only once the copy exists, so a failed allocation reads as no codec data. The
// bytes must not point into the current codecPrivate, which is freed first.
void ReplacePrivate(LMp4WriterTrack& track, const uint8_t* bytes, uint32_t length) {
  CheckedFree(track.codecPrivate);
  track.codecPrivate = nullptr;
  track.codecPrivateLength = 0;
  if (!bytes || length == 0) return;
  track.codecPrivate = static_cast<uint8_t*>(CheckedMalloc(length));
  if (!track.codecPrivate) return;
  memcpy(track.codecPrivate, bytes, length);
  track.codecPrivateLength = length;
}

}  // namespace

void LMp4WriterBase::SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) {
  if (videoStream >= 0) ReplacePrivate(tracks[videoStream], bytes, length);
}

void LMp4WriterBase::SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) {
  if (audioStream == 0 || audioStream == 1) ReplacePrivate(tracks[audioStream], bytes, length);
}

bool LMp4WriterBase::Begin() {
  creationTime_ = 0;
  uint8_t box[32];
  uint32_t n = 0;
  auto put = [&](const char* four) {
    memcpy(box + n, four, 4);
    n += 4;
  };
  // The first four bytes stay open for the box size, stored last. The MP4 form comes to 32 bytes
  // and fills the array exactly, so another brand needs a larger one; the QuickTime form takes 20.
  n = 4;
  if (quickTime_) {
    put("ftyp");
    put("qt  ");
    StoreBE32(box + n, 0x200);
    n += 4;
    put("qt  ");
  } else {
    put("ftyp");
    put("isom");
    StoreBE32(box + n, 0x200);
    n += 4;
    put("isom");
    put("iso2");
    int32_t codec = params_.videoCodec;
    put(codec == kCodecHevc ? "hevc" : codec == kCodecMpeg4 ? "mpg4" : "avc1");
    put("mp41");
  }
  StoreBE32(box, n);
  bool ok = output_->Write(box, n);
  reservedPosition_ = output_->Position();
  // An 8-byte movie box header and a "free" box of reserveSize - 8 bytes fill the region exactly.
  // For 5000, the 16 header bytes are followed by 4096 and then 888 zeros.
  if (reserveSize >= 16) {
    uint8_t head[16];
    StoreBE32(head, 0);
    memcpy(head + 4, "moov", 4);
    StoreBE32(head + 8, static_cast<uint32_t>(reserveSize - 8));
    memcpy(head + 12, "free", 4);
    ok = ok && output_->Write(head, 16);
    uint8_t zeros[4096] = {};
    for (int32_t left = reserveSize - 16; left > 0 && ok; left -= 4096)
      ok = output_->Write(zeros, left < 4096 ? left : 4096);
  }
  // An 8-byte filler box stands right before the "mdat" header, so Finish can turn these 16 bytes
  // into one large-size header without moving any sample data.
  uint8_t place[16];
  StoreBE32(place, 8);
  memcpy(place + 4, quickTime_ ? "wide" : "free", 4);
  mdatPosition_ = output_->Position() + 8;
  StoreBE32(place + 8, 0);
  memcpy(place + 12, "mdat", 4);
  ok = ok && output_->Write(place, 16);
  begun_ = true;
  if (!ok) failed_ = true;
  return ok;
}

// Copies the first run of parameter sets with their start codes into codecPrivate. Its first byte
// is then 0, not 1, which makes AddSample convert the packets.
void LMp4WriterBase::CaptureParameterSets(LMp4WriterTrack& track, const uint8_t* data, uint64_t size) {
  bool hevc = params_.videoCodec == kCodecHevc;
  for (uint64_t i = 0; i + 4 < size; ++i) {
    if (!(data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1)) continue;
    uint8_t h = data[i + 4];
    bool first = hevc ? (h == 0x40 || h == 0x42 || h == 0x44) : (h == 0x27 || h == 0x67);
    if (!first) continue;
    // The run of parameter sets from here to the first other unit.
    uint64_t at = i;
    for (;;) {
      int code = StartCodeAt(data, size, at);
      if (code == 0 || (hevc && code != 4) || at + code >= size) return;
      uint8_t t = data[at + code];
      bool set = hevc ? (t == 0x40 || t == 0x42 || t == 0x44) : (t == 0x27 || t == 0x28 || t == 0x67 || t == 0x68);
      if (!set) break;
      uint64_t next = at + code + 1;
      while (next < size && StartCodeAt(data, size, next) == 0) ++next;
      if (next >= size) return;  // no other unit follows: nothing captured
      at = next;
    }
    ReplacePrivate(track, data + i, static_cast<uint32_t>(at - i));
    return;
  }
}

bool LMp4WriterBase::FrameOfPacketTime(int64_t t, int32_t tickNum, int32_t tickDen, int64_t* frame) const {
  // Frames arrive stamped in the encoder's ticks (whole milliseconds), the
  // frame grid's times rounded: 33, 67, 100 ms at 30 a second. Such a time
  // is its frame's, and the track gets that frame's exact time, so that
  // frames stay evenly spaced at n / rate instead of 1 ms early or late.
  if (tickNum <= 0 || tickDen <= 0 || frameNum_ <= 0 || frameDen_ <= 0) return false;
  // Both lengths are scaled by tickDen * frameDen_ to stay in whole numbers. At 30 frames a second
  // and millisecond ticks, a frame is 1000 and a tick 30. Then t = 33 gives 990, which is 10 away
  // from frame 1 and accepted, while t = 40 gives 1200, which is 200 away and rejected.
  const __int128 frameTicks = static_cast<__int128>(frameNum_) * tickDen;  // a frame, in ticks x frameDen
  const __int128 tick = static_cast<__int128>(tickNum) * frameDen_;        // a tick, likewise
  if (frameTicks <= tick) return false;  // frames shorter than a tick have no single time each
  const __int128 at = static_cast<__int128>(t) * tick;
  // Division truncates toward zero, so the half frame takes the sign of the time to round negative
  // times correctly too.
  __int128 n = (at >= 0 ? at + frameTicks / 2 : at - frameTicks / 2) / frameTicks;
  __int128 off = at - n * frameTicks;
  if (off < 0) off = -off;
  if (off * 2 > tick) return false;  // not a grid time rounded to the tick
  *frame = static_cast<int64_t>(n);
  return true;
}

bool LMp4WriterBase::WritePacket(const LStreamPacket& packet, int32_t stream) {
  if (failed_ || finished_ || !begun_) return false;
  if (packet.size == 0) return true;
  if (packet.size < 0 || packet.size > 0x7FFFFFFF || stream < 0 || stream > 1 || tracks[stream].timeScale <= 0)
    return false;
  LMp4WriterTrack& track = tracks[stream];
  bool video = stream == videoStream;
  // Has to run before AddSample, so that this same key frame is already converted when it is
  // stored.
  if (video && !track.codecPrivate && packet.IsKeyFrame() &&
      (params_.videoCodec == kCodecH264 || params_.videoCodec == kCodecHevc))
    CaptureParameterSets(track, packet.data, static_cast<uint64_t>(packet.size));
  int64_t pts, dts;
  if (!video) {
    // The sound runs on its own clock of whole frames; an encoder's priming
    // (a first packet before 0) starts it early, and the edit list skips it.
    if (track.sampleCount == 0 && packet.pts != kNoPacketTime && packet.pts < 0 && packet.timeBaseDen > 0)
      audioClock_ = RescaleRounded(packet.pts, static_cast<int64_t>(packet.timeBaseNum) * track.timeScale,
                                   static_cast<int64_t>(packet.timeBaseDen) * track.timeBaseNum, kRoundNearest);
    // A first pts of -1024 in units of the track's rate starts the clock at -1024, and with
    // 1024-sample frames the second packet lands on 0. Later packet times are ignored.
    pts = dts = audioClock_;
    audioClock_ += track.frameSize;
  } else {
    // From the packet's time base to the track's (1 / time scale).
    int64_t num = static_cast<int64_t>(packet.timeBaseNum) * track.timeScale;
    int64_t den = static_cast<int64_t>(packet.timeBaseDen) * track.timeBaseNum;
    auto convert = [&](int64_t t) {
      if (t == kNoPacketTime) return kNoPacketTime;
      int64_t frame = 0;
      if (FrameOfPacketTime(t, packet.timeBaseNum, packet.timeBaseDen, &frame))
        return RescaleRounded(frame, static_cast<int64_t>(frameNum_) * track.timeScale,
                              static_cast<int64_t>(frameDen_) * track.timeBaseNum, kRoundNearest);
      return RescaleRounded(t, num, den, kRoundNearest);
    };
    // With millisecond ticks, 30 frames a second and a time scale of 15360, a pts of 33 is frame 1
    // and becomes 512. Rescaled directly, as off-grid times are, it would be 507.
    pts = convert(packet.pts);
    dts = convert(packet.dts);
    if (dts == kNoPacketTime) dts = pts;
    if (pts == kNoPacketTime) pts = dts;
    if (dts == kNoPacketTime) pts = dts = track.nextDecodeTime;
  }
  if (!AddSample(stream, packet.data, static_cast<uint64_t>(packet.size), pts, dts, packet.IsKeyFrame() || !video))
    return false;
  if (reserveSize > 0 && video && !reservationOutgrown_) {
    int64_t now = quickTime_ ? (packet.pts == kNoPacketTime || packet.timeBaseDen == 0
                                    ? lastRewrite_
                                    : packet.pts * packet.timeBaseNum / packet.timeBaseDen)
                             : (secondsClock ? secondsClock() : WallSeconds());
    // QuickTime goes by the packet's own pts in seconds, which can step back when frames are
    // reordered, so only a later second counts. MP4 goes by a running clock, where any change will
    // do.
    if (quickTime_ ? now > lastRewrite_ : now != lastRewrite_) {
      lastRewrite_ = now;
      RewriteHeader();
    }
  }
  return !failed_;
}

bool LMp4WriterBase::AddSample(int32_t stream, const uint8_t* data, uint64_t size, int64_t pts, int64_t dts,
                               bool key) {
  LMp4WriterTrack& track = tracks[stream];
  uint64_t written = size;
  // Codec data starting with 1 is already an avcC or hvcC record, and its packets are stored as
  // they come. Any other first byte is taken as start-code data, whose packets need length
  // prefixes instead.
  bool rewrite = stream == videoStream && track.codecPrivate && track.codecPrivateLength > 0 &&
                 track.codecPrivate[0] != 1 && params_.videoCodec != kCodecMpeg4;
  if (rewrite) {
    // These refusals come before any output and leave failed_ unset, so later packets can still be
    // written.
    if (size < 5) return false;
    int64_t n = AnnexBLengthPrefixedSize(data, size);
    if (n < 1 || n > 0x7FFFFFFF) return false;
    // The rewrite asks for room of the length plus one byte per unit.
    uint64_t room = size + size / 3 + 8 > static_cast<uint64_t>(n) ? size + size / 3 + 8 : static_cast<uint64_t>(n);
    uint8_t* converted = static_cast<uint8_t*>(CheckedMalloc(room));
    if (!converted) return false;
    uint8_t* cursor = converted;
    AnnexBToLengthPrefixed(data, size, &cursor);
    written = static_cast<uint64_t>(cursor - converted);
    bool ok = output_->Write(converted, written);
    CheckedFree(converted);
    if (!ok) {
      failed_ = true;
      return false;
    }
  } else if (!output_->Write(data, size)) {
    failed_ = true;
    return false;
  }
  if (track.sampleCount == track.capacity) {
    if (track.capacity > INT32_MAX - 1024) return false;
    int32_t grown = track.capacity + 1024;
    auto* samples = static_cast<LMp4Sample*>(CheckedMalloc(sizeof(LMp4Sample) * static_cast<uint64_t>(grown)));
    if (!samples) return false;
    if (track.samples) memcpy(samples, track.samples, sizeof(LMp4Sample) * track.sampleCount);
    CheckedFree(track.samples);
    track.samples = samples;
    track.capacity = grown;
  }
  LMp4Sample& sample = track.samples[track.sampleCount];
  sample = LMp4Sample();
  // The position is already past the sample, so nothing else may be written between storing its
  // bytes and this line.
  sample.offset = static_cast<int64_t>(output_->Position() - written);
  sample.decodeTime = dts;
  sample.compositionOffset = pts - dts;
  sample.size = static_cast<uint32_t>(written);
  sample.key = key ? 1 : 0;
  if (key) ++track.keyCount;
  // Comes from the first sample written. With a default duration of 512 and pts of 0, 1536, 512
  // and 1024, the duration becomes 512, then 2048, and stays there.
  if (track.firstPts == INT64_MIN) track.firstPts = pts;
  // With reordered frames the last sample written is not the last shown:
  // the track lasts to the end of the latest presentation time seen.
  track.duration = std::max(track.duration, pts + track.defaultDuration - track.firstPts);
  track.nextDecodeTime = dts + track.defaultDuration;
  if (pts != dts) track.flags |= 1;
  ++track.sampleCount;
  mdatBytes_ += written;
  return true;
}

// Writing into the reserved region moves the output position, so the end is saved and restored for
// the next sample. Once the movie does not fit, WritePacket stops asking for rewrites.
void LMp4WriterBase::RewriteHeader() {
  uint64_t end = output_->Position();
  if (!WriteMovie(true)) reservationOutgrown_ = true;
  output_->Seek(end);
}

bool LMp4WriterBase::Finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (!begun_) return false;
  uint64_t end = output_->Position();
  uint8_t head[16];
  // The size includes the 8 header bytes, so this form serves up to 0xFFFFFFF7 bytes of samples.
  if (mdatBytes_ + 8 <= 0xFFFFFFFFull) {
    StoreBE32(head, static_cast<uint32_t>(mdatBytes_ + 8));
    output_->Seek(mdatPosition_);
    output_->Write(head, 4);
  } else {
    // The placeholder before "mdat" becomes its large-size header.
    uint64_t total = mdatBytes_ + 16;
    // A size of 1 says that the real size follows the type as 64 bits, making the header 16 bytes
    // instead of 8.
    StoreBE32(head, 1);
    memcpy(head + 4, "mdat", 4);
    StoreBE32(head + 8, static_cast<uint32_t>(total >> 32));
    StoreBE32(head + 12, static_cast<uint32_t>(total));
    output_->Seek(mdatPosition_ - 8);
    output_->Write(head, 16);
  }
  bool atFront = reserveSize > 0 && !reservationOutgrown_ && WriteMovie(true);
  if (!atFront && reserveSize >= 16) {
    // The whole region becomes one "free" box, so no stale or empty movie
    // box is left at the front.
    StoreBE32(head, static_cast<uint32_t>(reserveSize));
    memcpy(head + 4, "free", 4);
    output_->Seek(reservedPosition_);
    output_->Write(head, 8);
  }
  if (!atFront) {
    // Without a reservation, or when the movie outgrew it: after "mdat".
    output_->Seek(end);
    WriteMovie(false);
  }
  // The seeks and writes above go unchecked because LOutputFile remembers a failed write, and
  // Flush then returns false.
  if (!output_->Flush()) failed_ = true;
  return !failed_;
}
