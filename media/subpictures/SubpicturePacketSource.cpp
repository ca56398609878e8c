/*
 * Turns due subtitle entries into coded subpicture packets, one per call. A call maps the output
 * stream to its track, takes the entry at the track's next index, cuts the settings' band of rows
 * out of its bitmap and passes that to the registered encoder. The coded bytes land in one buffer
 * that the next coded entry overwrites.
 */
#include "media/subpictures/SubpicturePacketSource.h"

#include <algorithm>
#include <atomic>

#include "base/system/SettingsAccess.h"

namespace {

constexpr size_t kOutputBytes = 900000;
// Atomic, so the hook can be set on one thread while another is reading packets.
std::atomic<LSubpictureEncoder> gEncoder{nullptr};

}  // namespace

void SetSubpictureEncoderHook(LSubpictureEncoder encoder) { gEncoder.store(encoder); }
LSubpictureEncoder GetSubpictureEncoderHook() { return gEncoder.load(); }

LSubpicturePacketSource::LSubpicturePacketSource(std::vector<LSubpictureTrack>* tracks, std::vector<int32_t> streamTracks,
                                                 int32_t width, int32_t height)
    : tracks_(tracks), streamTracks_(std::move(streamTracks)), width_(width), height_(height) {
  buffer_.resize(kOutputBytes);
}

void LSubpicturePacketSource::BandRows(int32_t* top, int32_t* bottom) const {
  int32_t y = ReadSettingInt(u"VideoOutput", u"SubtitleStartY", 0);
  int32_t end = ReadSettingInt(u"VideoOutput", u"SubtitleEndY", height_);
  // Rows from the settings never reach outside the frame's bitmap.
  y = std::clamp(y, 0, std::max(height_, 0));
  // The end is never above the start: with height 576, rows 500 and 100 become 500 and 500, an
  // empty band that ReadPacket codes as nothing.
  end = std::clamp(end, y, std::max(height_, 0));
  *top = y;
  *bottom = end;
}

bool LSubpicturePacketSource::ReadPacket(int32_t stream, int64_t timeMs, LMediaPacket& packet) {
  if (IsFailed() || !tracks_ || stream < 0 || size_t(stream) >= streamTracks_.size()) return false;
  int32_t trackIndex = streamTracks_[size_t(stream)];
  if (trackIndex < 0 || size_t(trackIndex) >= tracks_->size()) return false;
  LSubpictureTrack& track = (*tracks_)[size_t(trackIndex)];
  for (;;) {
    if (track.next >= track.entries.size()) return false;
    LSubpictureEntry& entry = track.entries[track.next];
    // Just the entry at next is looked at, so one that is not yet due holds back those behind it:
    // entries must be in start order.
    if (entry.startMs > timeMs || entry.sent) return false;
    if (entry.durationMs > 0 && entry.startMs > INT64_MAX - entry.durationMs) return false;
    // Marked before coding, so an entry that cannot be coded is passed over and not tried again on
    // the next call.
    entry.sent = true;
    ++track.next;
    int32_t top, bottom;
    BandRows(&top, &bottom);
    int64_t size = 0;
    if (bottom <= top) return false;
    if (track.type == kSubtitleTrackBitmap) {
      const LImageBuffer* bitmap = entry.bitmap;
      if (!bitmap || !bitmap->IsValid() || bitmap->width < width_ || bitmap->height < bottom) continue;
      const uint8_t* bits = const_cast<LImageBuffer*>(bitmap)->GetBits();
      if (!bits) continue;
      LSubpictureEncoder encoder = gEncoder.load();
      if (!encoder) return false;
      // The pixels start at the band's first row, while x and y still give its place in the whole
      // frame.
      size = encoder(buffer_.data(), buffer_.size(), bits + uint64_t(top) * bitmap->stride0, int64_t(bitmap->stride0),
                     0, top, width_, bottom - top);
    }
    // Text and ASS rectangles have no subpicture form: nothing is coded.
    if (size <= 0) return false;
    packet.data = buffer_.data();
    packet.size = size;
    packet.pts = entry.startMs;
    packet.dts = entry.startMs;
    packet.timeBaseNum = 1;
    packet.timeBaseDen = 1000;
    packet.keyFrame = 1;
    return true;
  }
}
