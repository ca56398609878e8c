/*
 * Recognises one effect class by its dynamic type and wraps the upstream in a text overlay source
 * built from that effect's document and look.
 */
#include "text/SimpleTextOverlayNode.h"

#include "effects/SimpleTextOverlayEffect.h"
#include "frame/FrameSource.h"
#include "text/TextOverlaySource.h"

bool BuildSimpleTextOverlayNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  const auto* overlay = dynamic_cast<const LSimpleTextOverlayEffect*>(&effect);
  if (!overlay) return false;
  out = CreateTextOverlaySource(upstream, overlay->document, overlay->look);
  return true;
}
