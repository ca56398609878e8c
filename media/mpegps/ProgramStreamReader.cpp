// Opening a program stream: the probe for the first video and audio stream
// with their parameters, the H.264 frame rate from the stamps, and the
// duration from the clock references at both ends.
#include "media/mpegps/ProgramStreamReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "media/h264/H264Headers.h"
#include "media/mpegps/ProgramStreamSyntax.h"

namespace {

// Copies bytes into a byte array; false without memory.
bool AssignBytes(LArray<uint8_t>& array, const uint8_t* bytes, uint64_t n) {
  // The count is cleared before growing, so a failed allocation leaves an empty array rather than
  // old bytes under a new length. Capacity is tested again afterwards because that is how a failed
  // SetCapacity shows.
  array.used = 0;
  if (array.capacity < n) array.SetCapacity(n);
  if (array.capacity < n) return false;
  if (n) std::memcpy(array.items, bytes, n);
  array.used = n;
  return true;
}


}  // namespace

// Opens the file and probes it at once. Neither step returns a result, so failure is left in
// failed_.
LMpegPsReader::LMpegPsReader(const char16_t* path, bool videoMode) : videoMode_(videoMode) {
  if (!file_.Open(path)) {
    failed_ = true;
    return;
  }
  Probe();
}

// The id is the first video id whenever a video codec was found; ScanDuration matches video
// packets against that same id.
int32_t LMpegPsReader::GetVideoStreamId() { return videoCodec_ ? kPsVideoFirst : -1; }

int32_t LMpegPsReader::GetAudioStreamId() {
  // AC-3 and LPCM share private stream 1, where a sub-stream byte at the start of the payload
  // tells them apart.
  if (audioCodec_ == kAudioCodecPcm || audioCodec_ == kAudioCodecAc3) return kPsPrivate1;
  if (audioCodec_ == kAudioCodecMpegLayerUnknown) return kPsAudioFirst;
  return -1;
}

void LMpegPsReader::GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) {
  // Without video the four outputs keep whatever the caller put in them.
  if (videoCodec_ == 0) return;
  *width = width_;
  *height = height_;
  *aspectNum = 1;
  *aspectDen = 1;
}

bool LMpegPsReader::SeekAudioSample(int64_t sample) {
  if (sampleRate_ == 0) return false;
  // Goes through milliseconds, so the fraction is cut off: sample 72000 at 48000 Hz seeks to 1500
  // ms, and sample 1 seeks to 0.
  return Seek(static_cast<int64_t>(static_cast<double>(sample) * 1000.0 / sampleRate_));
}

int64_t LMpegPsReader::ReadPack() {
  uint8_t b[10];
  // Kept so that a byte matching neither pack form can be given back to the start code search.
  uint64_t start = file_.Position();
  if (file_.Read(b, 1) != 1) return -1;
  // Top bits 01 mark the MPEG-2 pack of ten bytes, top bits 0010 the MPEG-1 pack of eight. The
  // first byte has to be read alone to know how many follow.
  if ((b[0] >> 6) == 1) {
    if (file_.Read(b + 1, 9) != 9) return -1;
    // The low three bits of the tenth byte count the stuffing bytes after the header, 0 to 7.
    file_.Skip(b[9] & 7);
    return ParseMpeg2Scr(b);
  }
  if ((b[0] >> 4) == 2) {
    if (file_.Read(b + 1, 7) != 7) return -1;
    return ParseMpeg1Scr(b);
  }
  file_.SeekTo(start);  // neither form: left for the scan
  return -1;
}

void LMpegPsReader::SkipByLength() {
  uint32_t length;
  if (file_.ReadBE16(&length)) file_.Skip(length);
}

bool LMpegPsReader::ReadPesHeader(int64_t* pts, int64_t* dts, uint64_t* payload) {
  *pts = *dts = -1;
  uint32_t length;
  if (!file_.ReadBE16(&length)) return false;
  // The packet length counts from here, and an MPEG-1 header has to be sought back to from here
  // once its size is known.
  uint64_t afterLength = file_.Position();
  uint8_t head[32];
  uint64_t got = file_.Read(head, 3);
  if (got < 3) return false;
  uint64_t headerLength;
  // Top bits 10 mark an MPEG-2 header: two flag bytes, then the number of header bytes still to
  // come. Reading that many leaves the file at the payload, so this branch needs no seek.
  if ((head[0] >> 6) == 2) {
    uint8_t flags = head[1] >> 6, dataLength = head[2];
    uint8_t data[255];
    uint64_t read = file_.Read(data, dataLength);
    // Flag value 2 means a presentation stamp alone, 3 means both stamps at five bytes each. The
    // check on the bytes read keeps a header cut off by the end of the file from giving a stamp
    // out of unset memory.
    if ((flags & 2) && read >= 5) *pts = ParsePesStamp(data);
    if (flags == 3 && read >= 10) *dts = ParsePesStamp(data + 5);
    headerLength = 3 + uint64_t{dataLength};
  } else {
    // An MPEG-1 header does not state its size, so up to 32 bytes are read, the most
    // ParseMpeg1PesHeader looks at. This usually runs into the payload, hence the seek back below.
    got += file_.Read(head + 3, 29);
    headerLength = ParseMpeg1PesHeader(head, got, pts, dts);
    file_.SeekTo(afterLength + headerLength);
  }
  // Length 0 stands for an unbounded packet. Otherwise the length includes the header: 100 with a
  // 3 + 5 byte header leaves 92 payload bytes. A header longer than the packet gives 0 instead of
  // wrapping round.
  if (length == 0)
    *payload = UINT64_MAX;
  else
    *payload = length > headerLength ? length - headerLength : 0;
  return true;
}

uint64_t LMpegPsReader::ReadUnbounded(uint8_t* destination, uint64_t limit) {
  uint64_t start = file_.Position();
  uint8_t id;
  uint64_t offset;
  // A start code may begin up to 3 bytes before the limit.
  uint64_t n = file_.FindStartCode(&id, &offset, limit + 4) ? offset - start : limit;
  // Keeps the read within the destination, which holds limit bytes.
  if (n > limit) n = limit;
  // The search has moved the file, so it goes back before the payload is read.
  file_.SeekTo(start);
  return file_.Read(destination, n);
}

// Walks the packets from the start of the file until a video and an audio stream are both known,
// the data ends or kProbeReach is passed. One of the two streams is enough for success. The file
// is left at its start, ready for reading.
void LMpegPsReader::Probe() {
  bool videoFound = false, audioFound = false, first = true;
  file_.SeekTo(0);
  auto* buffer = static_cast<uint8_t*>(CheckedMalloc(8192));
  if (!buffer) {
    failed_ = true;
    return;
  }
  uint8_t id;
  uint64_t offset;
  while (!(videoFound && audioFound)) {
    if (!file_.FindStartCode(&id, &offset)) {
      // Fails here when the file holds no start code at all; running out later just ends the
      // search.
      if (first) failed_ = true;
      break;
    }
    first = false;
    if (offset > kProbeReach) break;
    if (id == kPsPack) {
      // The clock reference is not needed here; the call moves the file past the pack header.
      ReadPack();
    } else if (id == kPsSystemHeader || id == kPsStreamMap || id == kPsPadding) {
      SkipByLength();
    } else if (IsPsAudioId(id) && !audioFound) {
      int64_t pts, dts;
      uint64_t payload;
      if (!ReadPesHeader(&pts, &dts, &payload)) continue;
      audioCodec_ = kAudioCodecMpegLayerUnknown;
      uint64_t want = payload < 512 ? payload : 512;
      uint64_t got = file_.Read(buffer, want);
      LPsAudioFormat format;
      ParsePsAudioHeader(audioCodec_, buffer, got, &format);
      sampleRate_ = format.sampleRate;
      channels_ = format.channels;
      bitsPerSample_ = format.bitsPerSample;
      // An unbounded payload has no known end to skip to, so the search for the next start code
      // simply goes on from here.
      if (payload != UINT64_MAX) file_.Skip(payload - got);
      audioFound = true;
    } else if (id == kPsPrivate1 && !audioFound) {
      uint32_t length;
      uint8_t head[3];
      if (!file_.ReadBE16(&length) || file_.Read(head, 3) != 3) continue;
      // The three bytes already read belong to the packet, so the position is taken back to where
      // the length starts counting. With length 2028 and five header data bytes, the payload
      // starts 8 bytes on and holds 2020 bytes, of which 512 are read.
      uint64_t afterLength = file_.Position() - 3, payloadStart = afterLength + 3;
      // An MPEG-2 header is passed over; an MPEG-1 one is taken as payload.
      if ((head[0] >> 6) == 2) payloadStart += head[2];
      file_.SeekTo(payloadStart);
      uint64_t end = afterLength + length;
      uint64_t want = end > payloadStart ? end - payloadStart : 0;
      if (want > 512) want = 512;
      uint64_t got = file_.Read(buffer, want);
      if (got >= 1) {
        uint8_t sub = buffer[0];
        audioCodec_ = sub >= 0x80 && sub <= 0x87 ? kAudioCodecAc3 : sub >= 0xA0 && sub <= 0xA7 ? kAudioCodecPcm : 0;
        // The format follows the frame count and access unit pointer of
        // DVD audio (LPCM's format byte is the second after them).
        uint64_t skip = Private1HeaderBytes(sub) == 1 ? 1 : 4;
        LPsAudioFormat format;
        if (got > skip) ParsePsAudioHeader(audioCodec_, buffer + skip, got - skip, &format);
        sampleRate_ = format.sampleRate;
        channels_ = format.channels;
        bitsPerSample_ = format.bitsPerSample;
        audioFound = true;
      }
      // Moves to the end of the packet, but never backwards: a length too short for the header
      // just read would otherwise have the same bytes searched again.
      file_.SeekTo(end > file_.Position() ? end : file_.Position());
    } else if (IsPsVideoId(id) && !videoFound) {
      int64_t pts, dts;
      uint64_t payload;
      if (!ReadPesHeader(&pts, &dts, &payload)) continue;
      uint64_t got;
      if (payload == UINT64_MAX) {
        got = ReadUnbounded(buffer, 8192);
        uint8_t next;
        uint64_t nextOffset;
        // The payload may go on past the 8192 bytes taken. FindStartCode reads over the code it
        // finds, so the file is set back to let the main loop meet it.
        if (file_.FindStartCode(&next, &nextOffset)) file_.SeekTo(nextOffset);
      } else {
        got = file_.Read(buffer, payload < 8192 ? payload : 8192);
        file_.Skip(payload - got);
      }
      ProbeVideo(buffer, got);
      // H.264 counts as found once both parameter sets are stored as private data. Until then
      // further video packets are probed, since the sets may come in different packets.
      videoFound = videoCodec_ != 0 && (videoCodec_ != kVideoCodecH264 || GetCodecPrivateDataSize() != 0);
    } else if (IsPsVideoId(id) || IsPsAudioId(id) || id == kPsPrivate1) {
      SkipByLength();
    } else {
      SkipByLength();
    }
  }
  CheckedFree(buffer);
  if (!videoFound && !audioFound) failed_ = true;
  if (failed_) return;
  if (videoCodec_ == kVideoCodecH264) MeasureH264FrameRate();
  if (frameRate_ > 0) {
    // Turns the rate into 90 kHz ticks: 25 fps gives 3600, and 24000/1001 gives 3753.75, rounded
    // to 3754.
    double ticks = std::round(90000.0 / frameRate_);
    frameDuration_ = ticks < 1 ? 3754 : static_cast<int64_t>(ticks);
  }
  // Has to come after the steps above, because the scan uses the codecs, the sample rate and the
  // frame duration.
  ScanDuration();
  file_.SeekTo(0);
}

void LMpegPsReader::ProbeVideo(const uint8_t* bytes, uint64_t n) {
  LPsSequenceHeader header;
  // Tried before H.264. The two do not clash: the sequence header's code byte 0xB3 has its top bit
  // set, which an H.264 unit keeps clear.
  if (n >= 8 && ParsePsSequenceHeader(bytes, n, &header)) {
    videoCodec_ = header.codec;
    width_ = header.width;
    height_ = header.height;
    // An unknown rate code comes back as 0 and leaves the previous rate in place.
    if (header.frameRate > 0) frameRate_ = header.frameRate;
    return;
  }
  // H.264: the units between 3- and 4-byte start codes.
  for (uint64_t p = FindEsStartCode(bytes, n, 0); p + 3 < n;) {
    uint64_t next = FindEsStartCode(bytes, n, p + 3);
    uint64_t end = next < n && bytes[next - 1] == 0 ? next - 1 : next;
    const uint8_t* unit = bytes + p + 3;
    uint64_t size = end > p + 3 ? end - (p + 3) : 0;
    // The low five bits are the unit type: 7 is a sequence parameter set, 8 a picture parameter
    // set. The loop condition ensures that this byte exists.
    uint8_t type = unit[0] & 0x1F;
    if (type == 7 && size > 0) {
      AssignBytes(sps_, unit, size);
      videoCodec_ = kVideoCodecH264;
      int32_t w = 0, h = 0;
      if (ParseH264SpsPictureSize(bytes, n, &w, &h)) {
        width_ = w;
        height_ = h;
      }
    } else if (type == 8 && size > 0) {
      AssignBytes(pps_, unit, size);
    }
    p = next;
  }
  // sps_ and pps_ outlive the call, so sets from separate packets can meet here. The private data
  // is built once and then left alone.
  if (sps_.used && pps_.used && GetCodecPrivateDataSize() == 0) {
    LArray<uint8_t> data;
    // The 8 is for two 4-byte start codes. A 20-byte sps_ and a 4-byte pps_ take 32 bytes, with
    // the second start code at 24 and pps_ at 28.
    data.SetCapacity(8 + sps_.used + pps_.used);
    if (data.capacity < 8 + sps_.used + pps_.used) return;
    static const uint8_t kStart[4] = {0, 0, 0, 1};
    uint8_t* out = data.items;
    std::memcpy(out, kStart, 4);
    std::memcpy(out + 4, sps_.items, sps_.used);
    std::memcpy(out + 4 + sps_.used, kStart, 4);
    std::memcpy(out + 8 + sps_.used, pps_.items, pps_.used);
    SetCodecPrivateData(out, 8 + sps_.used + pps_.used);
  }
}

// Takes the smallest gap between up to 16 presentation stamps from the start of the file as the
// length of a frame. With fewer than two stamps, or all of them equal, the earlier rate stays.
void LMpegPsReader::MeasureH264FrameRate() {
  uint64_t saved = file_.Position();
  file_.SeekTo(0);
  int64_t stamps[16];
  int count = 0;
  uint8_t id;
  uint64_t offset;
  while (count < 16 && file_.FindStartCode(&id, &offset)) {
    if (id == kPsPack) {
      ReadPack();
    } else if (IsPsVideoId(id)) {
      int64_t pts, dts;
      uint64_t payload;
      if (!ReadPesHeader(&pts, &dts, &payload)) break;
      if (pts >= 0) stamps[count++] = pts;
      if (payload != UINT64_MAX) file_.Skip(payload);
    } else {
      SkipByLength();
    }
  }
  file_.SeekTo(saved);
  if (count < 2) return;
  // Packets come in decoding order, so stamps may arrive as 0, 10800, 3600, 7200. Sorted, their
  // neighbours are one frame of 3600 ticks apart.
  std::sort(stamps, stamps + count);
  int64_t d = 0;
  for (int i = 1; i < count; ++i) {
    int64_t step = stamps[i] - stamps[i - 1];
    // Equal stamps are passed over. The smallest step wins because pictures without a stamp leave
    // gaps of several frames.
    if (step > 0 && (d == 0 || step < d)) d = step;
  }
  if (d == 0) return;
  struct Band {
    int64_t low, high, duration;
    double rate;
  };
  static const Band kBands[] = {
      {3700, 3800, 3754, 24000.0 / 1001}, {3550, 3650, 3600, 25.0},         {2950, 3050, 3003, 30000.0 / 1001},
      {1450, 1550, 1501, 60000.0 / 1001}, {1750, 1850, 1800, 50.0},
  };
  // A step outside the bands is used as it is: 6000 ticks give 15 fps. A step of 3750 falls in the
  // first band and becomes 24000/1001, which evens out rounded stamps.
  frameDuration_ = d;
  frameRate_ = 90000.0 / static_cast<double>(d);
  for (const Band& band : kBands) {
    if (d >= band.low && d <= band.high) {
      frameDuration_ = band.duration;
      frameRate_ = band.rate;
    }
  }
}

void LMpegPsReader::ScanDuration() {
  uint64_t size = file_.Size();
  if (size == 0) return;
  uint8_t id;
  uint64_t offset;
  int64_t first = -1, last = -1;
  file_.SeekTo(0);
  // Goes on past packs whose header cannot be read, as ReadPack gives -1 for them.
  while (first < 0 && file_.FindStartCode(&id, &offset) && offset <= kDurationReach)
    if (id == kPsPack) first = ReadPack();
  // The length runs to the end of the last picture and of the last sound,
  // which come after the last clock reference: the stamps of the tail's
  // packets tell where. The sound's last packet lasts as long as its bytes
  // take at the rate the tail's packets run at.
  int32_t audioId = GetAudioStreamId();
  int64_t videoEnd = -1, audioFirst = -1, audioLast = -1;
  uint64_t audioBytes = 0, lastAudioBytes = 0;
  // This lands anywhere within a packet; the start code search finds the way back to a packet
  // boundary.
  file_.SeekTo(size > kDurationReach ? size - kDurationReach : 0);
  while (file_.FindStartCode(&id, &offset)) {
    if (id == kPsPack) {
      int64_t scr = ReadPack();
      if (scr >= 0) last = scr;
      continue;
    }
    bool video = videoCodec_ != 0 && id == kPsVideoFirst;
    bool audio = audioId >= 0 && id == audioId;
    if (!video && !audio) continue;
    int64_t pts, dts;
    uint64_t payload;
    if (!ReadPesHeader(&pts, &dts, &payload) || payload == UINT64_MAX) continue;
    // Skipped before the stamp is looked at, so that the payload of an unstamped packet is not
    // searched for start codes either.
    file_.Skip(payload);
    if (pts < 0) continue;
    if (video) {
      // The maximum is needed because the last picture in the file need not be the last one shown.
      // One frame is added for the time it stays on screen.
      videoEnd = std::max(videoEnd, pts + frameDuration_);
    } else {
      // A packet's bytes are added when the next stamped one arrives, so audioBytes covers just
      // the span from audioFirst to audioLast.
      if (audioFirst < 0) audioFirst = pts;
      else audioBytes += lastAudioBytes;
      audioLast = pts;
      lastAudioBytes = payload;
    }
  }
  int64_t audioEnd = -1;
  // Three packets of 2000 bytes stamped 0, 3600 and 7200 give 4000 bytes in 7200 ticks, so the
  // last one lasts 3600 and the sound ends at 10800. A single packet gives no rate and leaves the
  // end unknown.
  if (audioLast > audioFirst && audioBytes > 0)
    audioEnd = audioLast + static_cast<int64_t>(static_cast<double>(lastAudioBytes) *
                                                static_cast<double>(audioLast - audioFirst) / audioBytes);
  if (first >= 0) timeBase_ = first;
  // Unknown ends are -1 and lose to any known one.
  int64_t end = std::max({last, videoEnd, audioEnd});
  durationMs_ = first >= 0 && end >= first ? (end - first) / 90 : 0;
  // Where the end of the sound is unknown, the whole duration stands in for it; 1500 ms at 48000
  // Hz gives 72000 samples.
  int64_t soundMs = audioEnd >= first && first >= 0 ? (audioEnd - first) / 90 : durationMs_;
  audioLength_ = sampleRate_ ? static_cast<int64_t>(static_cast<double>(soundMs) * sampleRate_ * 0.001) : 0;
}
