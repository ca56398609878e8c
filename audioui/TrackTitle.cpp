#include "audioui/TrackTitle.h"

#include "base/files/FileNames.h"
#include "base/text/Format.h"

std::u16string SanitiseTrackTitle(const std::u16string& title, int32_t track) {
  char16_t valid[260] = {};
  std::u16string out;
  if (MakeValidFileName(title.c_str(), valid)) out = valid;
  // A leading dot would hide the file, and ".." climbs out of the folder.
  const size_t first = out.find_first_not_of(u" .");
  out.erase(0, first == std::u16string::npos ? out.size() : first);
  if (out.size() > kTrackTitleMax) {
    // Never leave half of a surrogate pair at the cut.
    size_t cut = kTrackTitleMax;
    if (out[cut - 1] >= 0xD800 && out[cut - 1] <= 0xDBFF) --cut;
    out.resize(cut);
    while (!out.empty() && (out.back() == u' ' || out.back() == u'.')) out.pop_back();
  }
  if (out.empty()) {
    char16_t generated[32];
    FormatToArrayArgs(generated, 32, u"Track %.2d", FormatArgs(track).data());
    out = generated;
  }
  return out;
}
