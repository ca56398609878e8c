/*
 * Presents libavcodec's video encoders as devices, each with a display name that identifies it and
 * a friendly name to show. The constructor takes a snapshot; Next walks it with a cursor, while
 * the lookups by display name search it without moving that cursor. A display name is
 * kVideoCompressorPrefix plus the encoder's name, and CompressorEncoderName turns it back.
 * ListVideoCompressors passes the snapshot through a filter, EnumerateVideoCompressors does not.
 */
#include "media/directshow/DeviceEnumerator.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

#include "base/text/TextCompare.h"

namespace {

constexpr const char16_t* kRefusedAudioDevice =
    u"@device:sw:{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\{8E14549B-DB61-4309-AFA1-3578E927E935}";
// Longest name copied out; callers' buffers need 260 units with the terminator.
constexpr size_t kNameMax = 259;

std::u16string Widen(const char* text) {
  std::u16string out;
  // The cast to uint8_t keeps bytes above 127 from being sign-extended. Each byte becomes one
  // unit, and a null text gives an empty string.
  for (const char* p = text; p && *p; ++p) out += char16_t(uint8_t(*p));
  return out;
}

void CopyOut(const std::u16string& from, char16_t* to) {
  size_t n = std::min(from.size(), kNameMax);
  std::copy(from.begin(), from.begin() + long(n), to);
  to[n] = 0;
}

bool EndsWithDmo(const std::u16string& name) {
  if (name.size() < 4) return false;
  return TextEqualsNoCase(name.c_str() + name.size() - 4, u" DMO");
}

}  // namespace

LDeviceEnumerator::LDeviceEnumerator(LDeviceCategory category) {
  // For other categories the list stays empty and Next returns false at once.
  if (category != LDeviceCategory::kVideoCompressor) return;
  void* it = nullptr;
  for (const AVCodec* c; (c = av_codec_iterate(&it));) {
    if (!av_codec_is_encoder(c) || c->type != AVMEDIA_TYPE_VIDEO) continue;
    // Experimental encoders do not open with default settings, and hardware ones depend on the
    // machine's devices.
    if (c->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE)) continue;
    entries_.push_back({kVideoCompressorPrefix + Widen(c->name), Widen(c->long_name ? c->long_name : c->name)});
  }
}

void LDeviceEnumerator::Reset() { at_ = 0; }

bool LDeviceEnumerator::Next(char16_t* displayName, char16_t* friendlyName) {
  while (at_ < entries_.size()) {
    // The cursor moves on before the check, so a skipped entry is not met again. A missing name
    // matters only if the caller asked for that name.
    const LEntry& e = entries_[at_++];
    if ((displayName && e.display.empty()) || (friendlyName && e.friendly.empty())) continue;
    if (displayName) CopyOut(e.display, displayName);
    if (friendlyName) CopyOut(e.friendly, friendlyName);
    return true;
  }
  return false;
}

bool LDeviceEnumerator::FindByDisplayName(const char16_t* displayName, int32_t* index) {
  if (!displayName || !*displayName || std::u16string(displayName) == kRefusedAudioDevice) return false;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].display == displayName) {
      *index = int32_t(i);
      return true;
    }
  return false;
}

bool LDeviceEnumerator::GetFriendlyName(const char16_t* displayName, char16_t* friendlyName) {
  int32_t index = 0;
  if (!FindByDisplayName(displayName, &index)) return false;
  CopyOut(entries_[size_t(index)].friendly, friendlyName);
  return true;
}

std::string CompressorEncoderName(const char16_t* displayName) {
  const std::u16string name(displayName ? displayName : u"");
  const std::u16string prefix(kVideoCompressorPrefix);
  // compare stops at the end of a shorter name, so one that is too short, or empty, is simply
  // unequal.
  if (name.compare(0, prefix.size(), prefix) != 0) return {};
  std::string out;
  // Other characters become '?' instead of being left out, so a name cannot shrink into that of a
  // real encoder.
  for (size_t i = prefix.size(); i < name.size(); ++i) out += char(name[i] < 128 ? name[i] : '?');
  const AVCodec* codec = avcodec_find_encoder_by_name(out.c_str());
  return codec && codec->type == AVMEDIA_TYPE_VIDEO ? out : std::string();
}

std::vector<LCompressorChoice> FilterVideoCompressors(const std::vector<std::pair<std::u16string, std::u16string>>& all) {
  const std::u16string p(kVideoCompressorPrefix);
  const std::u16string skipped[] = {u"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\DV Video Encoder",
                                    p + u"ffds", p + u"mrle", p + u"m261", p + u"m263", p + u"fps1", p + u"yv12"};
  std::vector<LCompressorChoice> list;
  for (const auto& [display, friendly] : all) {
    if (std::find(std::begin(skipped), std::end(skipped), display) != std::end(skipped)) continue;
    // Cut before a mark is added, so a marked name can reach 259 + 7 = 266 characters.
    std::u16string shown = friendly.substr(0, kNameMax);
    if (display == p + u"i420") {
      if (friendly == u"Intel 4:2:0 Video V2.50") continue;
      shown += u" (i420)";
    } else if (display == p + u"iyuv") {
      shown += u" (iyuv)";
    }
    // Looks at the name with its mark: "X DMO" is dropped, but "X DMO (i420)" stays.
    if (EndsWithDmo(shown)) continue;
    list.push_back({shown, display});
  }
  return list;
}

std::vector<LCompressorChoice> ListVideoCompressors() {
  LDeviceEnumerator e(LDeviceCategory::kVideoCompressor);
  std::vector<std::pair<std::u16string, std::u16string>> all;
  char16_t display[260], friendly[260];
  while (e.Next(display, friendly)) all.emplace_back(display, friendly);
  return FilterVideoCompressors(all);
}

// A visitor ends the walk by returning false. Both names sit in buffers that the next step
// overwrites, so it must copy what it wants to keep.
void EnumerateVideoCompressors(bool (*visit)(void*, const char16_t*, const char16_t*), void* context) {
  LDeviceEnumerator e(LDeviceCategory::kVideoCompressor);
  char16_t display[260], friendly[260];
  while (e.Next(display, friendly))
    if (!visit(context, display, friendly)) return;
}
