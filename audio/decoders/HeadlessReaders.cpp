/*
 * Adapts the headerless and dictation readers to the one callback form the opener takes.
 * RegisterDictationAndRawReaders ties each callback to its extensions and has to run before the
 * opener can use them.
 */
#include "audio/decoders/HeadlessReaders.h"

#include "audio/decoders/AudioExtensionTables.h"
#include "audio/decoders/DctFileSource.h"
#include "audio/decoders/Ds2Decoder.h"
#include "audio/decoders/RawAudioOptions.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "base/files/Paths.h"
#include "base/text/Strings.h"

namespace {

// ".vox", ".raw", ".snd": the kind's options, the dialog first when the
// caller may ask; its cancel ends the opener with 1.
int32_t ReadHeadless(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext* context) {
  char16_t extension[kMaxPath];
  AudioFileExtension(path, extension);
  const char16_t* section = RawAudioSectionOf(extension);
  // An extension without a settings section has no options to read by, so it fails before any
  // dialog could appear.
  if (!section) return 2;
  LRawAudioOptions options;
  if (!GetRawAudioOptionsAsking(&options, section, context->mayAsk, context->parentWindow)) return 1;
  *out = CreateRawAudioSource(path, options);
  return 0;
}

int32_t ReadDct(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext* context) {
  return OpenDctFileSource(out, path, context->progress);
}

int32_t ReadDs2(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext* context) {
  return OpenDs2FileSource(out, path, context->progress);
}

}  // namespace

void RegisterDictationAndRawReaders() {
  // The three kinds share one callback, which works out the kind again from the path.
  for (const char16_t* extension : {u".raw", u".snd", u".vox"}) RegisterAudioExtensionReader(extension, ReadHeadless);
  RegisterAudioExtensionReader(u".dct", ReadDct);
  RegisterAudioExtensionReader(u".ds2", ReadDs2);
}
