/*
 * Compares a running expected position with where the stream really stands. One call can return
 * silence followed by decoded frames in the same buffer. The state has to persist between calls,
 * because a long gap spans several.
 */
#include "render/AudioGapFilling.h"

#include <algorithm>
#include <cstring>
#include <vector>

int64_t ReadAudioFillingGaps(LGapFillState& state, LDecodedAudioStream& stream, float* buffer, int64_t frames) {
  const int32_t channels = buffer && frames > 0 ? stream.Channels() : 0;
  if (channels <= 0 || stream.Position() == kNoAudioPosition) return 0;
  if (state.catchUpPending) {
    std::vector<float> drop;
    int reads = 0;
    while (stream.Position() < state.expected) {
      const int64_t n = std::min(state.expected - stream.Position(), frames);
      drop.resize(static_cast<size_t>(n) * channels);
      if (stream.Read(drop.data(), n) <= 0) break;
      // The 201st read ends the catch-up and accepts the stream's position as the expected one,
      // which bounds the work done in one call.
      if (++reads > 200) {
        state.expected = stream.Position();
        break;
      }
    }
    state.catchUpPending = false;
  }
  int64_t delivered = 0;
  const int64_t position = stream.Position();
  const int64_t gap = position - state.expected;
  // At 48000 Hz a gap must exceed 2928 frames to start the filling. With 5000 missing and 1024 per
  // call, four calls return only silence; gapMode then lets the fifth fill the last 904, though
  // they are under the threshold, and ask for 120 decoded frames.
  if (gap > 0 && (state.gapMode || gap > static_cast<int64_t>(stream.SampleRate()) * 61 / 1000)) {
    const int64_t fill = std::min(gap, frames);
    std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(fill) * channels);
    state.expected += fill;
    state.gapMode = true;
    delivered = fill;
    if (fill == frames) return delivered;
  }
  const int64_t got = stream.Read(buffer + delivered * channels, frames - delivered);
  if (got <= 0) return delivered;
  state.gapMode = false;
  state.expected += got;
  return delivered + got;
}
