/*
 * Ties the extensions of the import formats to functions that turn a path into an audio source.
 * Each reader gets an optional context, from which it may take a progress sink. Readers that need
 * no conversion hand on the opened stream directly, while a .dart file is first converted to a
 * temporary WAV, which is then opened and owned by the stream.
 */
#include "audio/files/ImportReaders.h"

#include <new>

#include "audio/AudioStream.h"
#include "audio/TempFileAudioSource.h"
#include "audio/WavReader.h"
#include "audio/files/AudacityProject.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "audio/files/DartFile.h"
#include "audio/files/MidiRender.h"
#include "audio/files/SndFileSource.h"
#include "audio/files/TempWavPath.h"
#include "base/threads/SilentProgressSink.h"

namespace {

int32_t ReadSnd(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext*) {
  OpenSndFileSource(out, path);
  return 0;
}

int32_t ReadDart(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext* context) {
  LSilentProgressSink silent;
  // Both the context and its progress may be null; the local sink then stands in and outlives the
  // conversion.
  LProgressSink* progress = context && context->progress ? context->progress : &silent;
  LTempWavPath temp;
  if (!temp.Reserve()) {
    *out = LAudioSourceRef::CreateSilence(kAudioStateFileNotOpened);
    return 2;
  }
  const int32_t code = LoadDartFile(progress, path, temp.Path());
  LAudioSourceRef wav;
  if (code == 0) OpenWavFileSource(&wav, temp.Path());
  // The stream deletes the file when it goes (an unused one goes at once).
  auto* owner = new (std::nothrow) LTempFileAudioSource(temp.Path(), &wav);
  *out = LAudioSourceRef(owner);
  if (code != 0) *out = LAudioSourceRef::CreateSilence(kAudioStateFileNotOpened);
  // Code 1 alone is passed on; other failed conversions answer 0 and show in the silent stream.
  return code == 1 ? 1 : 0;
}

int32_t ReadAudacityProject(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext* context) {
  LSilentProgressSink silent;
  LProgressSink* progress = context && context->progress ? context->progress : &silent;
  return OpenAudacityProjectSource(out, progress, path);
}

}  // namespace

void RegisterAudioImportReaders() {
  RegisterAudioExtensionReader(u".aup", &ReadAudacityProject);
  RegisterAudioExtensionReader(u".au", &ReadSnd);
  RegisterAudioExtensionReader(u".dart", &ReadDart);
  for (const char16_t* midi : {u".mid", u".midi", u".smf"}) RegisterAudioExtensionReader(midi, &RenderMidiFile);
}
