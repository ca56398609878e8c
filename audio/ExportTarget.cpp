/*
 * Binds placeholder sources and sinks, leaving the plain values to the header's defaults.
 */
#include "audio/ExportTarget.h"

LExportTarget::LExportTarget()
    : frameSource(GetSharedNullFrameSource()),
      videoWriter(LFrameSinkRef::CreateNull(kFrameNullUnusable)),
      audioSource(GetSilentAudioSource()),
      audioSink(CreateNullAudioSink()) {}
