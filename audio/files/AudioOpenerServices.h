// What the audio file opener reaches above or beside this library: the
// readers of further extensions, the decoder programs and child-process
// decodes, the Windows Media probe and the FFmpeg libraries. The program's
// start-up registers them (main/ wires the media readers in); tests register
// doubles. A missing entry makes its step fail, so the opener moves on.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

struct LAudioOpenContext;

// A reader for one extension: fills *out; 1 means the user cancelled (the
// opener ends with 1), anything else lets the opener test the stream.
using LAudioExtensionReader = int32_t (*)(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext* context);

struct LAudioOpenerServices {
  // The Media Foundation role's audio opener (".mp1", ".mp2"): the first
  // audio stream decoded; a stream with a non-zero state when it fails.
  void (*openMfAudio)(LAudioSourceRef* out, const char16_t* path) = nullptr;
  // A decoder program ("devoc", "qcpdec", "amrdec", "wavpackdec", "soxdec",
  // or null for the plug-in decoder of `extension`) decodes path into
  // tempPath, or into a path of its own choosing written to ownOutput (260
  // characters, left empty otherwise; tempPath is empty for those): 0
  // written, 1 cancelled, else failed. The program runs with a time limit
  // and is killed on cancel.
  int32_t (*decodeWithProgram)(const char16_t* program, const char16_t* extension, const char16_t* path,
                               const char16_t* tempPath, char16_t* ownOutput, LAudioOpenContext* context) = nullptr;
  // A child copy of the program runs the job ("DirectXAudioDecoding",
  // "DSSDecode") on the input block: 0 done, 1 cancelled, else failed; with
  // a time limit, killed on cancel.
  int32_t (*runHelperJob)(const char16_t* job, const void* block, uint32_t size, LAudioOpenContext* context) = nullptr;
  // True when the Windows Media reader refuses the file as protected content.
  bool (*isProtectedWindowsMedia)(const char16_t* path) = nullptr;
  // The FFmpeg libraries' reader: the audio stream (index, -1 its default)
  // as a stream ready to decode; codecComponent (260 characters) names a
  // further component the codec needs, empty when none.
  void (*openFfmpegAudio)(LAudioSourceRef* out, const char16_t* path, int32_t streamIndex,
                          char16_t* codecComponent) = nullptr;
};

// The table is copied; null clears it.
void SetAudioOpenerServices(const LAudioOpenerServices* services);
LAudioOpenerServices GetAudioOpenerServices();

// Adds or replaces the reader of a lower-case extension (dot included, at
// most 15 characters; up to 64 readers); null removes it. The opener's own
// readers (".wav", ".aif", ".aiff", ".aifc", ".gsm", ".voc") give way to a
// registered one. False when the table is full or the extension too long.
bool RegisterAudioExtensionReader(const char16_t* extension, LAudioExtensionReader reader);
LAudioExtensionReader FindAudioExtensionReader(const char16_t* extension);
