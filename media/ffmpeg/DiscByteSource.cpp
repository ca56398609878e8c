#include "media/ffmpeg/DiscByteSource.h"

#include <atomic>

namespace {
std::atomic<const LDiscServices*> gServices{nullptr};
}

void SetDiscServices(const LDiscServices* services) { gServices.store(services); }

int ClassifyDiscPath(const char16_t* path) {
  const LDiscServices* s = gServices.load();
  if (!s || !s->classify || !path) return kDiscPathNone;
  int kind = s->classify(path);
  return kind == kDiscPathTitle || kind == kDiscPathImage ? kind : kDiscPathNone;
}

LDiscByteSource* CreateDiscByteSource(int kind) {
  const LDiscServices* s = gServices.load();
  return s && s->createSource ? s->createSource(kind) : nullptr;
}
