/*
 * Wraps a decoded stream and ties the life of its temporary file to its own. Reads go straight to
 * the wrapped stream, or give silence without one.
 */
#include "audio/TempFileAudioSource.h"

#include <cstring>
#include <utility>

#include "audio/WavReader.h"
#include "base/containers/CheckedAlloc.h"
#include "platform/FileSystem.h"

LTempFileAudioSource::LTempFileAudioSource(const char16_t* filePath, LAudioSourceRef* taken)
    : path(filePath), stream(std::move(*taken)) {
  // Read from the member, since the move has already emptied *taken.
  sampleRate = stream ? stream->sampleRate : 44100;
  channels = stream ? stream->channels : 1;
  peakBound = 16.0f;
  state = stream ? stream->state : uint8_t{kAudioStateUsable};
  if (channels == 0) DefaultInvalidFormat();
}

LTempFileAudioSource::~LTempFileAudioSource() {
  // The stream may hold the file open, and some platforms refuse to delete an open file. An empty
  // path deletes nothing.
  stream.Clear();
  if (!path.IsEmpty()) PlatformDeleteFile(path.c_str());
}

void LTempFileAudioSource::Read(float* buffer, int64_t frames) {
  if (stream) {
    stream->Read(buffer, frames);
  } else if (frames > 0) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
  }
}

void OpenTempWavFileSource(LAudioSourceRef* out, const char16_t* path) {
  LAudioSourceRef wav;
  OpenWavFileSource(&wav, path);
  *out = LAudioSourceRef(CheckedNew<LTempFileAudioSource>(path, &wav));
}
