/*
 * Forwards disc path lookups to a table held in one atomic pointer. Each lookup loads it once, so
 * replacing the table meanwhile cannot slip a null between the check and the call.
 */
#include "media/ffmpeg/DiscByteSource.h"

#include <atomic>

namespace {
std::atomic<const LDiscReaderServices*> gServices{nullptr};
}

void SetDiscReaderServices(const LDiscReaderServices* services) { gServices.store(services); }

int ClassifyDiscPath(const char16_t* path) {
  const LDiscReaderServices* s = gServices.load();
  if (!s || !s->classify || !path) return kDiscPathNone;
  int kind = s->classify(path);
  return kind == kDiscPathTitle || kind == kDiscPathImage ? kind : kDiscPathNone;
}

LDiscByteSource* CreateDiscByteSource(int kind) {
  const LDiscReaderServices* s = gServices.load();
  return s && s->createSource ? s->createSource(kind) : nullptr;
}
