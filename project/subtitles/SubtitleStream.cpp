// Subtitle stream records and the registered script header writer.
#include "project/subtitles/SubtitleStream.h"

namespace {
// Null until a writer is registered; WriteSsaHeader then leaves the header untouched.
LSsaHeaderWriter gHeaderWriter = nullptr;
}  // namespace

void FreeSubtitleStreams(LArray<LSubtitleStream*>& streams) {
  for (uint64_t i = 0; i < streams.used; ++i) delete streams[i];
  // Resetting used keeps a second call from deleting the same streams again.
  streams.used = 0;
}

void SetSsaHeaderWriter(LSsaHeaderWriter writer) { gHeaderWriter = writer; }

void WriteSsaHeader(const LSubtitleTrack& track, int32_t mode, int32_t playHeight, int32_t a, int32_t b,
                    LStringA* header) {
  if (gHeaderWriter) gHeaderWriter(track, mode, playHeight, a, b, header);
}
