#include "audioui/TrackTitle.h"

#include "base/text/Format.h"

namespace {

bool Unsafe(char16_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::u16string SanitiseTrackTitle(const std::u16string& title, int32_t track) {
  std::u16string out;
  out.reserve(title.size());
  for (char16_t c : title) out.push_back(Unsafe(c) ? u'_' : c);
  size_t first = out.find_first_not_of(u" .");
  if (first == std::u16string::npos) {
    out.clear();
  } else {
    out.erase(0, first);
    out.erase(out.find_last_not_of(u" .") + 1);
  }
  if (out.size() > kTrackTitleMax) {
    // Never leave half of a surrogate pair at the cut.
    size_t cut = kTrackTitleMax;
    if (out[cut - 1] >= 0xD800 && out[cut - 1] <= 0xDBFF) --cut;
    out.resize(cut);
  }
  if (out.empty()) {
    char16_t generated[32];
    FormatToArrayArgs(generated, 32, u"Track %.2d", FormatArgs(track).data());
    out = generated;
  }
  return out;
}
