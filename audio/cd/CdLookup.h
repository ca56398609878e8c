// The disc metadata lookup: album, artist, date and track titles of an
// audio CD from the disc metadata web service over verified HTTPS, first by
// the disc identifier computed from the TOC, then by the TOC itself.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct LCdDiscInfo;
struct LCdToc;
class LProgressSink;

// The service's host.
inline constexpr char kCdLookupHost[] = "musicbrainz.org";

// The audio tracks before the first data track (0: nothing to look up).
int32_t CdAudioTrackCount(const LCdDiscInfo& info);
// The lead-out offset the service knows the disc by (sectors + 150).
int32_t CdLookupLeadOut(const LCdDiscInfo& info, const LCdToc& toc, int32_t audioTracks);
// "01", the track count, the lead-out and 99 track offsets in hexadecimal.
void MakeCdDiscIdText(const LCdDiscInfo& info, const LCdToc& toc, LStringA* text);
// The 28-character identifier of that text (SHA-1 in the service's Base64).
void MakeCdDiscId(const LStringA& text, char id[29]);
// "1+count+lead-out+offset..." in decimal.
void MakeCdTocText(const LCdDiscInfo& info, const LCdToc& toc, LStringA* text);

// Both: 0 the record holds the names, 1 cancelled, 2 failed (or the code of
// the network step that failed). Names not reached stay generated.
int32_t LookupCdByDiscId(LProgressSink* sink, LCdDiscInfo* info, const LCdToc& toc);
int32_t LookupCdByToc(LProgressSink* sink, LCdDiscInfo* info, const LCdToc& toc);
