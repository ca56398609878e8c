/*
 * Opens a Matroska file in three steps, reader, decoder, source, once for pictures and once for
 * sound. Each step needs the result of the one before, so a failure frees what was already made
 * and gives null. Once the source is built, the reader and decoder are left to it and nothing here
 * deletes them.
 */
#include "media/sources/MatroskaSources.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "media/matroska/MatroskaReader.h"
#include "media/open/ContainerDecoders.h"
#include "media/sources/DecodedAudioSource.h"
#include "media/sources/DecodedVideoSource.h"

LFrameSource* OpenMatroskaVideoSource(const char16_t* path) {
  auto* reader = new (std::nothrow) LMatroskaReader(path, true);
  // Deleting null does nothing, so one branch serves both a failed allocation and a reader that
  // reports failure.
  if (!reader || reader->IsFailed()) {
    delete reader;
    return nullptr;
  }
  int32_t format = -1;
  LVideoDecoder* decoder = CreateContainerVideoDecoder(*reader, true, &format);
  if (!decoder) {
    delete reader;
    return nullptr;
  }
  auto* source = new (std::nothrow) LDecodedVideoSource(reader, decoder, format);
  if (!source) {
    ReportAllocationFailure();
    delete decoder;
    delete reader;
  }
  return source;
}

LAudioSource* OpenMatroskaAudioSource(const char16_t* path) {
  auto* reader = new (std::nothrow) LMatroskaReader(path, false);
  if (!reader || reader->IsFailed()) {
    delete reader;
    return nullptr;
  }
  LAudioDecoder* decoder = CreateMatroskaAudioDecoder(*reader);
  if (!decoder) {
    delete reader;
    return nullptr;
  }
  auto* source = new (std::nothrow) LDecodedAudioSource(reader, decoder);
  if (!source) {
    ReportAllocationFailure();
    delete decoder;
    delete reader;
  }
  return source;
}
