// Matroska packet reading, seeking through the index and the answers about
// the selected streams.
#include "media/matroska/MatroskaEbml.h"
#include "media/matroska/MatroskaReader.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kReferenceBlock = 0xFB;
constexpr uint32_t kPosition = 0xA7;
constexpr uint32_t kPrevSize = 0xAB;
constexpr uint32_t kSilentTracks = 0x5854;

constexpr int64_t kNanosPerSecond = 1000000000;

// a × b / c without overflow, saturated to the int64 range; 0 when c is 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  __int128 v = static_cast<__int128>(a) * b / c;
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// A double truncated into int64; 0 for NaN and values out of range.
int64_t TruncateToInt64(double v) {
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return static_cast<int64_t>(v);
}

bool StartsWith(const uint8_t* text, const char* prefix) {
  return text && std::strncmp(reinterpret_cast<const char*>(text), prefix, std::strlen(prefix)) == 0;
}

uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

// Reads on from the file position: clusters, and blocks of a cluster whose
// earlier blocks were delivered by earlier calls.
bool LMatroskaReader::ReadPacket(LMediaPacket& packet) {
  if (IsFailed()) return false;
  for (;;) {
    LEbmlHeader h;
    if (!ReadElementHeader(file_, fileSize_, &h) || h.size == 0) return false;
    uint64_t end = file_.Tell() + h.size;
    LBlockResult result;
    switch (h.id) {
      case kMkvCluster: {
        int answer = WalkCluster(h.size, packet, true, 0);
        if (answer == kDone) return true;
        if (answer == kFailed) return false;
        continue;
      }
      case kMkvBlockGroup:
        result = ReadBlockGroup(h.size, packet, true);
        break;
      case kMkvBlock:
      case kMkvSimpleBlock:
        result = ReadBlock(h.size, packet, true, false);
        break;
      case kMkvTimecode:
        clusterTime_ = static_cast<int64_t>(ReadUnsigned(file_, h.size) & INT64_MAX);
        continue;
      // Children a cluster may hold between its blocks are passed over.
      case kMkvCrc32:
      case kMkvVoid:
      case kPosition:
      case kPrevSize:
      case kSilentTracks:
        SkipTo(end);
        continue;
      default:
        return false;  // Cues, Tags and the like after the last cluster
    }
    if (result == LBlockResult::kDelivered) return true;
    if (result == LBlockResult::kFailed) return false;
    SkipTo(end);
  }
}

// The children of a cluster. Reading (readData) ends at the selected
// track's first block with kDone; scanning counts the children, notes every
// block of the track and goes on. A top-level id ends the cluster (live
// files give clusters no size): the file goes back to it and the answer is
// kStopped, as for a cluster read to its end; kFailed at a read failure.
int LMatroskaReader::WalkCluster(uint64_t size, LMediaPacket& packet, bool readData, uint64_t clusterPosition) {
  uint64_t consumed = 0;
  while (consumed < size) {
    uint64_t childStart = file_.Tell();
    LEbmlHeader h;
    if (!ReadElementHeader(file_, fileSize_, &h)) return kFailed;
    if (IsTopLevelId(h.id)) {
      file_.Seek(childStart);
      return kStopped;
    }
    consumed += h.length;
    if (h.size == 0) continue;
    if (consumed > size || h.size > size - consumed) return kFailed;
    if (!readData) ++elementCount_;
    uint64_t end = file_.Tell() + h.size;
    LBlockResult result = LBlockResult::kOtherTrack;
    if (h.id == kMkvTimecode) {
      clusterTime_ = static_cast<int64_t>(ReadUnsigned(file_, h.size) & INT64_MAX);
    } else if (h.id == kMkvSimpleBlock) {
      result = ReadBlock(h.size, packet, readData, false);
    } else if (h.id == kMkvBlockGroup) {
      result = ReadBlockGroup(h.size, packet, readData);
    }
    if (result == LBlockResult::kFailed && readData) return kFailed;
    if (result == LBlockResult::kDelivered) {
      if (readData) return kDone;
      NoteBlockTime(packet.pts, packet.keyFrame, clusterPosition);
    }
    SkipTo(end);
    consumed += h.size;
  }
  return kStopped;
}

// The block header: track number, 16-bit relative time, flags. A block too
// small for its header, or with a payload above the cap, is refused.
LMatroskaReader::LBlockResult LMatroskaReader::ReadBlock(uint64_t size, LMediaPacket& packet, bool readData,
                                                         bool inGroup) {
  uint64_t start = file_.Tell();
  uint64_t track = 0;
  uint32_t length = 0;
  bool unknown = false;
  if (!ReadElementSize(file_, fileSize_, false, &track, &length, &unknown)) return LBlockResult::kFailed;
  if (size < length + 3u) return LBlockResult::kFailed;
  uint64_t payload = size - (length + 3u);
  if (Selected().number < 0 || track != static_cast<uint64_t>(Selected().number)) {
    SkipTo(start + size);
    return LBlockResult::kOtherTrack;
  }
  uint64_t scale = timecodeScale_ ? timecodeScale_ : 1000000;
  uint64_t g = Gcd(scale, kNanosPerSecond);
  uint64_t num = scale / g, den = kNanosPerSecond / g;
  packet.timeBaseNum = static_cast<int32_t>(num > INT32_MAX ? INT32_MAX : num);
  packet.timeBaseDen = static_cast<int32_t>(den);
  uint8_t header[3];
  if (file_.Read(header, 3) != 3) return LBlockResult::kFailed;
  int16_t relative = static_cast<int16_t>((header[0] << 8) | header[1]);
  packet.pts = clusterTime_ + relative;
  // A key flag only: the other flag bits (discardable, lacing) say nothing
  // about random access. A Block in a group is keyed by its group.
  packet.keyFrame = inGroup ? 0 : ((header[2] & 0x80) ? 1 : 0);
  if (payload > kMaxPayload) return LBlockResult::kFailed;
  if (readData) {
    uint8_t* buffer = packet.ReserveBuffer(static_cast<int64_t>(payload));
    if (!buffer && payload > 0) return LBlockResult::kFailed;
    if (file_.Read(buffer, payload) != payload) return LBlockResult::kFailed;
    packet.data = buffer;
    packet.size = static_cast<int64_t>(payload);
  } else {
    payloadBytes_ += payload;
    SkipTo(start + size);
  }
  return LBlockResult::kDelivered;
}

// The group's Block of the selected track, key when the group holds no
// ReferenceBlock.
LMatroskaReader::LBlockResult LMatroskaReader::ReadBlockGroup(uint64_t size, LMediaPacket& packet, bool readData) {
  uint64_t consumed = 0;
  bool delivered = false;
  bool referenced = false;
  while (consumed < size) {
    LEbmlHeader h;
    if (!ReadElementHeader(file_, fileSize_, &h)) return LBlockResult::kFailed;
    consumed += h.length;
    if (h.size == 0) continue;
    if (consumed > size || h.size > size - consumed) return LBlockResult::kFailed;
    uint64_t end = file_.Tell() + h.size;
    if (h.id == kMkvBlock && !delivered) {
      LBlockResult result = ReadBlock(h.size, packet, readData, true);
      if (result == LBlockResult::kFailed) return result;
      delivered = result == LBlockResult::kDelivered;
    } else if (h.id == kReferenceBlock) {
      referenced = true;
    }
    SkipTo(end);
    consumed += h.size;
  }
  if (!delivered) return LBlockResult::kOtherTrack;
  packet.keyFrame = referenced ? 0 : 1;
  return LBlockResult::kDelivered;
}

// The entry whose time equals the target, else the last one below it, else
// the first.
uint64_t LMatroskaReader::FindIndexEntry(uint64_t ticks) const {
  uint64_t lo = 0, hi = index_.used;
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (static_cast<uint64_t>(index_[mid].time) <= ticks) lo = mid + 1;
    else hi = mid;
  }
  return lo == 0 ? 0 : lo - 1;
}

void LMatroskaReader::SeekToTicks(uint64_t ticks) {
  currentEntry_ = FindIndexEntry(ticks);
  if (index_.used > 0 && index_[currentEntry_].position >= 0) {
    file_.Seek(static_cast<uint64_t>(index_[currentEntry_].position));
  } else if (index_.used == 0 && firstCluster_ > 0) {
    file_.Seek(firstCluster_);  // no index: back to the start of the stream
  }
}

bool LMatroskaReader::Seek(int64_t timeMs) {
  int64_t ticks = timeMs < 0 ? 0 : MulDiv(timeMs, 1000000, static_cast<int64_t>(timecodeScale_));
  SeekToTicks(static_cast<uint64_t>(ticks));
  return true;
}

bool LMatroskaReader::SeekAudioSample(int64_t sample) {
  int32_t rate = GetSampleRate();
  __int128 divisor = static_cast<__int128>(rate) * timecodeScale_;
  int64_t ticks = 0;
  if (sample > 0 && rate > 0 && divisor > 0) {
    __int128 v = static_cast<__int128>(sample) * kNanosPerSecond / divisor;
    ticks = v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v);
  }
  SeekToTicks(static_cast<uint64_t>(ticks));
  return true;
}

int64_t LMatroskaReader::GetNextKeyFrameMs() {
  if (currentEntry_ + 1 >= index_.used) return kNoNextKeyFrame;
  return MulDiv(index_[currentEntry_ + 1].time, static_cast<int64_t>(timecodeScale_), 1000000);
}

const char* LMatroskaReader::VideoCodecId() const {
  return videoTrack_.codecId ? reinterpret_cast<const char*>(videoTrack_.codecId) : "";
}

const char* LMatroskaReader::AudioCodecId() const {
  return audioTrack_.codecId ? reinterpret_cast<const char*>(audioTrack_.codecId) : "";
}

int32_t LMatroskaReader::GetVideoCodec() {
  const uint8_t* id = videoTrack_.codecId;
  if (!videoStreams_ || !id || !id[0]) return kVideoCodecUnknown;
  if (StartsWith(id, "V_MPEG4/ISO/AVC")) return kVideoCodecH264;
  if (StartsWith(id, "V_MPEGH/ISO/HEVC")) return kVideoCodecHevc;
  if (StartsWith(id, "V_MPEG4/ISO/ASP")) return kVideoCodecM4s2;
  if (StartsWith(id, "V_AV1")) return kVideoCodecAv1;
  if (StartsWith(id, "V_VP8")) return kVideoCodecVp8;
  if (StartsWith(id, "V_VP9")) return kVideoCodecVp9;
  return kVideoCodecUnknown;
}

int32_t LMatroskaReader::GetAudioCodec() {
  const uint8_t* id = audioTrack_.codecId;
  if (!id || audioTrack_.codecIdSize <= 4) return kAudioCodecUnknown;
  if (StartsWith(id, "A_AAC")) return kAudioCodecAac;
  if (StartsWith(id, "A_OPUS")) return kAudioCodecOpus;
  if (StartsWith(id, "A_VORBIS")) return kAudioCodecVorbis;
  return kAudioCodecUnknown;
}

void LMatroskaReader::GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) {
  if (!videoStreams_) return;
  *width = static_cast<int32_t>(videoTrack_.pixelWidth > INT32_MAX ? INT32_MAX : videoTrack_.pixelWidth);
  *height = static_cast<int32_t>(videoTrack_.pixelHeight > INT32_MAX ? INT32_MAX : videoTrack_.pixelHeight);
  *aspectNum = 1;
  *aspectDen = 1;
}

// FlagInterlaced 1 is interlaced; 2 says progressive.
double LMatroskaReader::GetFrameRate() {
  const LMatroskaTrack& track = Selected();
  if (track.defaultDuration == 0) return 0.0;
  double rate = 1e9 / static_cast<double>(track.defaultDuration);
  if (video_ && track.interlaced == 1) rate /= 2;
  return rate;
}

int64_t LMatroskaReader::GetDurationMs() {
  return TruncateToInt64(static_cast<double>(timecodeScale_) * duration_ * 0.000001);
}

int64_t LMatroskaReader::GetAudioLength() {
  return TruncateToInt64(static_cast<double>(timecodeScale_) * duration_ * 0.000001 *
                         (audioTrack_.samplingFrequency * 0.001));
}

uint32_t LMatroskaReader::GetBitRate() {
  int64_t ms = GetDurationMs();
  if (IsFailed() || !clustersScanned_ || payloadBytes_ == 0 || ms <= 0) return 0;
  double rate = static_cast<double>(payloadBytes_) * 8000.0 / static_cast<double>(ms) + 0.5;
  return rate >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(rate);
}

int32_t LMatroskaReader::GetSampleRate() {
  double f = audioTrack_.samplingFrequency;
  return f > 0 && f < 2147483647.0 ? static_cast<int32_t>(f) : 0;
}

uint8_t LMatroskaReader::GetChannels() { return static_cast<uint8_t>(audioTrack_.channels); }
