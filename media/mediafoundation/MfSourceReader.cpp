/*
 * Opens one file through the role's source reader and hands out its packets still compressed, with
 * times in 100-ns units. The constructor does the whole probe: it selects streams, turns their
 * media types into codec numbers and format facts, finds the duration, and sets the state to ready
 * only after a trial read and a rewind succeed. From then on ReadPacket lends out the bytes of one
 * locked sample, which the next read, a seek or destruction gives back. Seeks pass through
 * SetPosition and then arm the H.264 sequence header for the next key packet.
 */
#include "media/mediafoundation/MfSourceReader.h"

#include <atomic>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/math/Rational.h"
#include "base/text/Strings.h"
#include "media/containers/AviProbes.h"
#include "media/containers/StreamInfo.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfRole.h"
#include "media/mediafoundation/MfSourceReaderRole.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kDefaultDurationScanMs = 10000;
// One limit for all readers in the process. Duration loads it once when a scan begins, so a change
// affects later scans and not a running one.
std::atomic<uint32_t> g_durationScanMs{kDefaultDurationScanMs};

struct LVideoSubtype {
  uint32_t subtype;
  int32_t codec;
};
// Several subtypes may share a codec number, as HEVC, hvc1 and 1cvh share 20. The comparison is on
// exact codes, so letter case matters and MP4V and mp4v need an entry each. In the reversed
// entries the characters run backwards: avc1 packs to 0x31637661 and 1cva to 0x61766331.
// FixDvAudioRate tests 6 to 8 (dvhd, dvsd, dvsl) as a range, so those numbers must stay together.
constexpr LVideoSubtype kVideoSubtypes[] = {
    {MfFourCC("H264"), 1},  {MfFourCC("dv25"), 2},  {MfFourCC("dv50"), 3},  {MfFourCC("dvc "), 4},
    {MfFourCC("dvh1"), 5},  {MfFourCC("dvhd"), 6},  {MfFourCC("dvsd"), 7},  {MfFourCC("dvsl"), 8},
    {MfFourCC("MJPG"), 9},  {MfFourCC("MP4V"), 10}, {MfFourCC("M4S2"), 11}, {kMfSubtypeMpeg2, 12},
    {MfFourCC("MPG1"), 13}, {MfFourCC("MSS1"), 14}, {MfFourCC("MSS2"), 15}, {MfFourCC("WVC1"), 16},
    {MfFourCC("WMV1"), 17}, {MfFourCC("WMV2"), 18}, {MfFourCC("WMV3"), 19}, {MfFourCC("H265"), 20},
    {MfFourCC("HEVC"), 20}, {MfFourCC("HEVS"), 20}, {MfFourCC("VP80"), 21}, {MfFourCC("VP90"), 22},
    {MfFourCC("AV01"), 23},
    // The MPEG-4 sample-description family, in either byte order.
    {MfFourCC("avc1"), 1},  {MfFourCC("1cva"), 1},  {MfFourCC("hvc1"), 20}, {MfFourCC("1cvh"), 20},
    {MfFourCC("hev1"), 20}, {MfFourCC("1veh"), 20}, {MfFourCC("m4s2"), 11}, {MfFourCC("2s4m"), 11},
    {MfFourCC("mp4v"), 10}, {MfFourCC("v4pm"), 10},
};

// Gives 0 for a subtype outside the table, which ReadVideoType reports as an unsupported codec.
int32_t VideoCodecOf(uint32_t subtype) {
  for (const LVideoSubtype& entry : kVideoSubtypes)
    if (entry.subtype == subtype) return entry.codec;
  return 0;
}

// Gives 0 for an unknown tag: ReadAudioType then sets the unsupported state, and
// ListMfAudioStreams ends its walk.
int32_t AudioCodecOf(uint32_t subtype) {
  switch (subtype) {
    case kMfAudioMp3: return kAudioCodecMp3;
    case kMfAudioAac: return kAudioCodecAac;
    case kMfAudioWma2: return 3;
    case kMfAudioWmaPro: return 4;
    case kMfAudioWmaLossless: return 5;
    case kMfAudioPcm: return kAudioCodecPcm;
    case kMfAudioMpeg: return kAudioCodecMpegLayer12;
    case kMfAudioDolbyAc3: return kAudioCodecAc3;
    case kMfAudioVorbis: return kAudioCodecVorbis;
    case kMfAudioOpus: return kAudioCodecOpus;
    case MfFourCC("mp4a"):
    case MfFourCC("a4pm"): return kAudioCodecAac;
    default: return 0;
  }
}

}  // namespace

void LMfSourceReader::SetDurationScanLimitForTesting(uint32_t ms) {
  g_durationScanMs.store(ms ? ms : kDefaultDurationScanMs);
}

// Each early return leaves a state other than ready, so IsFailed is true for a half-opened reader.
// The state starts as not opened and changes only where a more exact reason is known.
LMfSourceReader::LMfSourceReader(const char16_t* path, int32_t stream) : stream_(stream) {
  const LMfApi* api = GetMfApi();
  if (!api || !api->createSourceReader || !path) return;
  int32_t result = kMfFail;
  reader_ = api->createSourceReader(path, &result);
  if (!reader_) {
    if (result == kMfDrmUnsupported) state_ = kMfReaderProtected;
    return;
  }
  // Everything is deselected first, because a read with kMfAllStreams returns samples of any
  // selected stream and would otherwise mix in ones nobody asked for.
  reader_->SetStreamSelection(kMfAllStreams, false);
  if (stream == kMfAllStreams) {
    reader_->SetStreamSelection(kMfFirstVideoStream, true);
    reader_->SetStreamSelection(kMfFirstAudioStream, true);
  } else {
    reader_->SetStreamSelection(stream, true);
  }
  if (stream == kMfFirstVideoStream) {
    if (!ReadVideoType()) return;
    durationMs_ = Duration() / 10000;
  } else if (stream == kMfFirstAudioStream) {
    // The video type is read here only for FixDvAudioRate, which needs the video codec and the
    // frame rate.
    if (HasAviExtension(path)) ReadVideoType();
    if (!ReadAudioType(kMfFirstAudioStream)) return;
    // The rate has to be corrected before the length in samples is derived from it. For example 10
    // s is 100,000,000 units, and times 48000 over 10,000,000 that makes 480,000 samples. The
    // product is taken in 128 bits so that a long duration cannot overflow it.
    FixDvAudioRate(path);
    audioLength_ = static_cast<int64_t>(static_cast<__int128>(Duration()) * sampleRate_ / 10000000);
  } else if (stream == kMfAllStreams) {
    if (!ReadVideoType()) return;
    // Asked once and used for both lengths, since without a duration attribute each call would
    // scan the file again.
    int64_t duration = Duration();
    durationMs_ = duration / 10000;
    ReadAudioType(kMfFirstAudioStream);
    audioLength_ = static_cast<int64_t>(static_cast<__int128>(duration) * sampleRate_ / 10000000);
  } else {
    if (!ReadAudioType(stream)) return;
    audioLength_ = static_cast<int64_t>(static_cast<__int128>(Duration()) * sampleRate_ / 10000000);
  }
  // Catches the states left by type readers whose return value was not looked at above, such as
  // the audio one for kMfAllStreams.
  if (state_ == kMfReaderUnsupportedCodec || state_ == kMfReaderNoMediaType) return;
  uint32_t flags = 0;
  LMfSample* first = nullptr;
  // A trial read: the types may look fine while no sample can be had. The rewind must work too, or
  // the first packet would be lost to the caller.
  if (reader_->ReadSample(stream_, &flags, &first) == kMfOk && first) {
    delete first;
    if (reader_->SetCurrentPosition(0) == kMfOk) state_ = kMfReaderReady;
  }
}

LMfSourceReader::~LMfSourceReader() {
  ReleaseCurrent();
  CheckedFree(audioData_);
  CheckedFree(header_);
  delete reader_;
}

// Ends the loan of the current sample, so a packet that points into it must not be read
// afterwards. The buffer carries a reference of its own from GetContiguousBuffer, which is why it
// is released apart from the sample. Calling it with nothing current does no harm.
void LMfSourceReader::ReleaseCurrent() {
  if (buffer_) {
    buffer_->Unlock();
    buffer_->Release();
    buffer_ = nullptr;
  }
  delete sample_;
  sample_ = nullptr;
}

bool LMfSourceReader::ReadVideoType() {
  LMfMediaType type;
  if (reader_->GetCurrentMediaType(kMfFirstVideoStream, &type) != kMfOk || type.major != kMfMajorVideo) {
    state_ = kMfReaderNoMediaType;
    return false;
  }
  if (stream_ != kMfAllStreams) reader_->SetCurrentMediaType(kMfFirstVideoStream, type);
  videoCodec_ = VideoCodecOf(type.subtype);
  if (!videoCodec_) {
    state_ = kMfReaderUnsupportedCodec;
    return false;
  }
  rotation_ = static_cast<int32_t>(type.rotation);
  // A rate with a zero part counts as absent and leaves the default of 30. Otherwise 30000 over
  // 1001 gives about 29.97.
  if (type.frameRateNum != 0 && type.frameRateDen != 0)
    frameRate_ = static_cast<double>(type.frameRateNum) / type.frameRateDen;
  // Only H.264 keeps the sequence header, which ReadPacket puts before a key packet after a seek.
  // If its copy cannot be allocated the method fails without setting a state of its own.
  if (videoCodec_ == kVideoCodecH264) {
    profile_ = static_cast<int32_t>(type.profile);
    level_ = static_cast<int32_t>(type.level);
    if (type.SequenceHeaderSize()) {
      CheckedFree(header_);
      header_ = static_cast<uint8_t*>(CheckedMalloc(type.SequenceHeaderSize()));
      if (!header_) return false;
      std::memcpy(header_, type.SequenceHeader(), type.SequenceHeaderSize());
      headerSize_ = type.SequenceHeaderSize();
    }
  }
  if (type.UserDataSize()) SetCodecPrivateData(type.UserData(), type.UserDataSize());
  pictureWidth_ = static_cast<int32_t>(type.width);
  pictureHeight_ = static_cast<int32_t>(type.height);
  aspect_ = {1, 1};
  if (type.aspectNum && type.aspectDen) {
    aspect_ = {static_cast<int32_t>(type.aspectNum), static_cast<int32_t>(type.aspectDen)};
    ReduceRational(aspect_);
  }
  return true;
}

// Works from the first native type of the stream. A missing audio type or unknown codec sets the
// state; missing format facts return false and leave the state as it was.
bool LMfSourceReader::ReadAudioType(int32_t stream) {
  LMfMediaType type;
  if (reader_->GetNativeMediaType(stream, 0, &type) != kMfOk || type.major != kMfMajorAudio) {
    state_ = kMfReaderNoMediaType;
    return false;
  }
  if (stream_ != kMfAllStreams) reader_->SetCurrentMediaType(stream, type);
  audioCodec_ = AudioCodecOf(type.subtype);
  if (!audioCodec_) {
    state_ = kMfReaderUnsupportedCodec;
    return false;
  }
  // AC-3 may come without format facts; whatever is absent keeps its default (44100 Hz, one
  // channel, 16 bits) instead of failing the stream.
  if (audioCodec_ == kAudioCodecAc3) {
    if (type.channels) channels_ = static_cast<uint8_t>(type.channels);
    if (type.samplesPerSecond) sampleRate_ = static_cast<int32_t>(type.samplesPerSecond);
    if (type.bitsPerSample) bitsPerSample_ = type.bitsPerSample;
  } else {
    // PCM cannot do without a sample size, as it decides how bytes divide into samples. For the
    // other codecs a zero becomes 16 below.
    if (audioCodec_ == kAudioCodecPcm && type.bitsPerSample == 0) return false;
    if (type.samplesPerSecond == 0 || type.channels == 0) return false;
    sampleRate_ = static_cast<int32_t>(type.samplesPerSecond);
    channels_ = static_cast<uint8_t>(type.channels);
    bitsPerSample_ = type.bitsPerSample ? type.bitsPerSample : 16;
    // The wave format takes the values of the type as they are, so its bitsPerSample can be 0
    // where bitsPerSample_ has fallen back to 16.
    if (audioCodec_ >= kAudioCodecWma && audioCodec_ <= kAudioCodecWmaLast) {
      wave_.formatTag = static_cast<uint16_t>(type.subtype);
      wave_.channels = static_cast<uint16_t>(type.channels);
      wave_.samplesPerSecond = type.samplesPerSecond;
      wave_.avgBytesPerSecond = type.avgBytesPerSecond;
      wave_.blockAlignment = static_cast<uint16_t>(type.blockAlignment);
      wave_.bitsPerSample = static_cast<uint16_t>(type.bitsPerSample);
    }
  }
  if (type.UserDataSize()) {
    CheckedFree(audioData_);
    // Zeroed before the allocation so that pointer and size agree if it fails; the stream is then
    // still accepted, without codec data.
    audioDataSize_ = 0;
    audioData_ = static_cast<uint8_t*>(CheckedMalloc(type.UserDataSize()));
    if (audioData_) {
      std::memcpy(audioData_, type.UserData(), type.UserDataSize());
      audioDataSize_ = type.UserDataSize();
    }
  }
  return true;
}

// Type-1 DV AVI files (one stream list) may declare an audio rate their
// packets contradict: the packet length against the frame time decides.
void LMfSourceReader::FixDvAudioRate(const char16_t* path) {
  if (videoCodec_ < 6 || videoCodec_ > 8 || audioCodec_ != kAudioCodecPcm) return;
  if (CountAviStreams(path) != 1) return;
  LMediaPacket packet;
  if (ReadPacket(packet) && bitsPerSample_ >= 8 && channels_ && sampleRate_ && frameRate_ > 0) {
    // With 32000 Hz declared, 16-bit stereo and 25 frames a second, a packet of 7680 bytes holds
    // 1920 samples, which is 60 ms against a frame of 40 ms. The rate becomes 60 * 32000 / 40 =
    // 48000. Both times are cut to whole ms, so a gap of 1 ms either way is put down to rounding.
    int64_t packetMs = (packet.size / (bitsPerSample_ / 8) / channels_) * 1000 / sampleRate_;
    int64_t frameMs = static_cast<int64_t>(1000 / frameRate_);
    int64_t gap = packetMs - frameMs;
    if ((gap > 1 || gap < -1) && frameMs != 0) {
      int64_t rate = packetMs * sampleRate_ / frameMs;
      if (rate != 0) sampleRate_ = static_cast<int32_t>(rate);
    }
  }
  // The trial packet points into the locked sample, so it is let go only after the sums; the file
  // then returns to its start.
  ReleaseCurrent();
  reader_->SetCurrentPosition(0);
}

// Returns 100-ns units, or 0 when the duration is unknown. The fallback reads the chosen stream
// through and keeps the times of its last two samples.
int64_t LMfSourceReader::Duration() {
  int64_t duration = 0;
  if (reader_->GetDuration(&duration) == kMfOk) return duration;
  // No duration attribute: read to the end, within a time limit.
  const uint64_t deadline = PlatformTickCount64() + g_durationScanMs.load();
  int64_t a = 0, b = 0;
  bool bounded = false;
  for (;;) {
    // Checked before each read, so one slow read can still overrun the limit.
    if (PlatformTickCount64() > deadline) {
      bounded = true;
      break;
    }
    uint32_t flags = 0;
    LMfSample* sample = nullptr;
    if (reader_->ReadSample(stream_, &flags, &sample) != kMfOk || !sample || (flags & kMfReaderEndOfStream)) {
      delete sample;
      break;
    }
    a = b;
    b = sample->time;
    delete sample;
  }
  // The scan has moved the position, so it is put back whichever way the loop ended.
  reader_->SetCurrentPosition(0);
  if (bounded) return 0;
  // The last sample is taken to last as long as the step before it: with times 9,600,000 and
  // 10,000,000 the end is 10,400,000. A scan that was cut short gives 0 above rather than a
  // partial length.
  return b == 0 ? 0 : 2 * b - a;
}

// Unless the header is prepended, the packet's data points into the locked sample and lasts until
// the next read, seek or destruction. False covers the end of the stream, an error and a buffer
// that cannot be locked.
bool LMfSourceReader::ReadPacket(LMediaPacket& packet) {
  if (!reader_) return false;
  ReleaseCurrent();
  uint32_t flags = 0;
  if (reader_->ReadSample(stream_, &flags, &sample_) != kMfOk || !sample_ ||
      (flags & (kMfReaderError | kMfReaderEndOfStream))) {
    delete sample_;
    sample_ = nullptr;
    return false;
  }
  buffer_ = sample_->GetContiguousBuffer();
  if (!buffer_) return false;
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (!buffer_->Lock(&bytes, nullptr, &length)) {
    buffer_->Release();
    buffer_ = nullptr;
    return false;
  }
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 10000000;
  packet.pts = sample_->hasTime ? sample_->time : kNoTimestamp;
  packet.dts = sample_->hasDecodeTime ? sample_->decodeTime : kNoTimestamp;
  packet.keyFrame = sample_->keyFrame ? 1 : 0;
  packet.data = bytes;
  packet.size = length;
  // Happens at most once per arming, on the first key packet. Header and sample are joined in the
  // packet's own buffer; if that cannot be reserved, the sample goes out without the header and
  // the flag stays cleared.
  if (packet.keyFrame && prependHeader_) {
    prependHeader_ = false;
    uint8_t* own = packet.ReserveBuffer(static_cast<int64_t>(headerSize_ + length));
    if (own) {
      std::memcpy(own, header_, headerSize_);
      std::memcpy(own + headerSize_, bytes, length);
      packet.data = own;
      packet.size = static_cast<int64_t>(headerSize_ + length);
    }
  }
  // A missing time is filled from the decode time if that is known and not negative, else from the
  // packet before: after one at 400,000 lasting 400,000 comes 800,000. A sample without a duration
  // leaves the last known one in use.
  if (packet.pts == kNoTimestamp) packet.pts = packet.dts >= 0 && packet.dts != kNoTimestamp ? packet.dts : lastPosition_ + lastDuration_;
  lastPosition_ = packet.pts;
  if (sample_->duration > 0) lastDuration_ = sample_->duration;
  return true;
}

// Opening a file does not arm the header; it takes a successful seek.
void LMfSourceReader::ArmHeader() { prependHeader_ = videoCodec_ == kVideoCodecH264 && headerSize_ > 0; }

// The current packet is given up even if the seek then fails.
bool LMfSourceReader::SetPosition(int64_t hundredNs) {
  ReleaseCurrent();
  return reader_ && reader_->SetCurrentPosition(hundredNs) == kMfOk;
}

bool LMfSourceReader::Seek(int64_t timeMs) {
  // Times past the end are clamped: with a duration of 60,000 ms a seek to 70,000 goes to 60,000.
  int64_t target = timeMs < durationMs_ ? timeMs : durationMs_;
  if (!SetPosition(target * 10000)) return false;
  ArmHeader();
  return true;
}

// Turns a sample number into a position: sample 24,000 at 48000 Hz is 5,000,000 units, or half a
// second. The rate is the divisor, hence the check first.
bool LMfSourceReader::SeekAudioSample(int64_t sample) {
  if (sampleRate_ <= 0) return false;
  int64_t target = sample < audioLength_ ? sample : audioLength_;
  if (!SetPosition(static_cast<int64_t>(static_cast<__int128>(target) * 10000000 / sampleRate_))) return false;
  ArmHeader();
  return true;
}

// Seeks, then looks up to marginMs ahead for a later key frame to start from. From 10,000 ms with
// a margin of 2000, key frames at 9,800 and 11,200 lead to 11,200; if the second is at 12,500 the
// position goes back to 10,000.
bool LMfSourceReader::SeekWithMargin(int64_t timeMs, int64_t marginMs) {
  int64_t start = timeMs * 10000;
  if (!SetPosition(start)) return false;
  lastPosition_ = start;
  if (marginMs > 0) {
    int64_t target = -1;
    int keys = 0;
    for (;;) {
      uint32_t flags = 0;
      LMfSample* sample = nullptr;
      if (reader_->ReadSample(stream_, &flags, &sample) != kMfOk || !sample) {
        delete sample;
        break;
      }
      // Tested before the key frame count, so a key frame beyond the margin cannot become the
      // target.
      bool past = sample->time > start + marginMs * 10000;
      bool key = sample->keyFrame;
      int64_t time = sample->time;
      delete sample;
      if (past) break;
      // The key frame at the start is passed over; the next one is the target.
      if (key && ++keys == 2) {
        target = time;
        break;
      }
    }
    // The search has read ahead, so the position must be set again even when it found nothing.
    if (!SetPosition(target >= 0 ? target : start)) return false;
  }
  ArmHeader();
  return true;
}

// Leaves the outputs untouched when there is no known video codec. The stored height can be
// negative; its sign is dropped here.
void LMfSourceReader::GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) {
  if (videoCodec_ == kVideoCodecUnknown) return;
  if (width) *width = pictureWidth_;
  if (height) *height = pictureHeight_ < 0 ? -pictureHeight_ : pictureHeight_;
  if (aspectNum) *aspectNum = aspect_.numerator;
  if (aspectDen) *aspectDen = aspect_.denominator;
}

// The index counts streams of every kind, so the one stored with a node can be given to the
// constructor as its stream. Only running out of streams makes the result true; an audio stream
// with an unknown codec, MPEG audio or missing format facts ends the walk with false, and nodes
// already appended stay in the list.
bool ListMfAudioStreams(const char16_t* path, LAudioStreamInfo*& list) {
  const LMfApi* api = GetMfApi();
  if (!api || !api->createSourceReader) return false;
  int32_t result = kMfFail;
  LMfSourceReaderRole* reader = api->createSourceReader(path, &result);
  if (!reader) return false;
  bool complete = false;
  for (int32_t index = 0;; ++index) {
    LMfMediaType type;
    if (reader->GetCurrentMediaType(index, &type) != kMfOk) {
      complete = true;
      break;
    }
    if (type.major != kMfMajorAudio) continue;
    if (!AudioCodecOf(type.subtype) || type.subtype == kMfAudioMpeg) break;
    if (type.samplesPerSecond == 0 || type.channels == 0) break;
    if (!AppendAudioStreamInfo(list, type.channels, type.samplesPerSecond, index, type.language)) break;
  }
  delete reader;
  return complete;
}

bool IsMediaFoundationExtension(const char16_t* extension) {
  static constexpr const char16_t* kExtensions[] = {u".3g2", u".3gp", u".3gp2", u".3gpp", u".asf", u".wma",
                                                    u".wmv", u".aac", u".adts", u".avi",  u".mp3", u".m4a",
                                                    u".m4v", u".mov", u".mp4",  u".sami", u".smi", u".mkv"};
  // Tested first so that no null reaches the comparison.
  if (!extension) return false;
  for (const char16_t* e : kExtensions)
    if (StrCompareW(e, extension) == 0) return true;
  return false;
}
