/*
 * Maps transition ids to names, traits and renderers, and guards the render call.
 * CreateTransitionRenderer first rules out ids that need an unavailable scene renderer, then picks
 * a class by id, with the mask wipes sharing one class. A null result is a normal outcome that
 * RenderTransition turns into false. The only shared state is the atomic probe, which decides
 * whether the scene renderer counts as available.
 */
#include "transitions/TransitionTypes.h"

#include <atomic>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "gpu/D3DRenderer.h"
#include "transitions/BlurRenderer.h"
#include "transitions/CurtainRenderer.h"
#include "transitions/CustomMaskRenderer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FlipRenderer.h"
#include "transitions/HingeRenderers.h"
#include "transitions/MaskWipeRenderer.h"
#include "transitions/PageFlipRenderer.h"
#include "transitions/PuzzleRenderer.h"
#include "transitions/RollRenderer.h"
#include "transitions/ShatterRenderer.h"
#include "transitions/SlideRenderer.h"
#include "transitions/TetrominoRenderer.h"
#include "transitions/TileFlipRenderer.h"
#include "transitions/WrappedTransitionRenderer.h"
#include "transitions/ZoomRenderer.h"

namespace {

// Indexed by id, so the order must not change and a new name goes at the end. Raising
// kTransitionIdMax without adding a name would leave a null entry, which GetTransitionName would
// return.
constexpr const char16_t* kNames[kTransitionIdMax + 1] = {
    u"No Transition",          u"Fade",                    u"Cross Fade",
    u"Fade through white",     u"Wipe - Bottom to Top",    u"Wipe - Top to Bottom",
    u"Wipe - Left to Right",   u"Wipe - Right to Left",    u"Reveal - Bottom to Top",
    u"Reveal - Top to Bottom", u"Reveal - Left to Right",  u"Reveal - Right to Left",
    u"Split - Horizontal, In", u"Split - Horizontal, Out", u"Split - Vertical, In",
    u"Split - Vertical, Out",  u"Fan - Bottom to Top",     u"Fan - Top to Bottom",
    u"Radial CW",              u"Radial CCW",              u"Radial CW (Smooth)",
    u"Radial CCW (Smooth)",    u"Circle",                  u"Diamond",
    u"Heart",                  u"Rectangle",               u"Star",
    u"Checker Board",          u"Dissolve Rough",          u"Shatter",
    u"Squares",                u"Flip",                    u"Page Curl",
    u"Roll",                   u"Zoom",                    u"Slide",
    u"",                       u"Dissolve",                u"Horizontal Lines",
    u"Vertical Lines",         u"Cube Spin",               u"Bounce",
    u"Doors",                  u"Blinds",                  u"Tile Flip",
    u"Puzzle",                 u"Tetromino",               u"Blur",
    u"Fade",                   u"Fade through Black",      u"Fade through Color",
    u"Custom Fade",            u"Fade Out Left",           u"Fade In Right",
    u"Custom",                 u"Curtain",                 u"Page Flip",
};

// Null means no override, so IsSceneRendererAvailable asks IsD3D9Available instead.
std::atomic<bool (*)()> sceneProbe{nullptr};

// These ids reach the shared mask renderer only if the factory's switch has no case for them. The
// gaps matter: 29 is a scene type with a class of its own.
bool IsMaskWipe(int32_t id) { return (id >= 4 && id <= 28) || id == 30 || (id >= 37 && id <= 39); }

template <typename T, typename... Args>
LTransitionRendererPtr Make(Args&&... args) {
  // The cast forwards each argument as it was passed, so temporaries such as parsed parameters or
  // an inner renderer can be moved rather than copied.
  return LTransitionRendererPtr(CheckedNew<T>(static_cast<Args&&>(args)...));
}

// A wrapper around a new inner renderer; the wrapper stands even when the
// inner one could not be made (it then supports nothing).
template <typename T, typename... Args>
LTransitionRendererPtr MakeWrapped(Args&&... args) {
  // The inner renderer is made first and handed over to the wrapper, which then owns it.
  return Make<LWrappedTransitionRenderer>(Make<T>(static_cast<Args&&>(args)...));
}

}  // namespace

const char16_t* GetTransitionName(int32_t id) {
  return id >= 0 && id <= kTransitionIdMax ? kNames[id] : u"";
}

bool TransitionNeedsDirect3D9(int32_t id) {
  // An id belongs here only if it cannot draw at all without the scene renderer, because the
  // factory then refuses it. Zoom (34) is absent: it is created either way and told whether the
  // scene renderer is available.
  switch (id) {
    case 29: case 31: case 32: case 40: case 42: case 43: case 44: return true;
    default: return false;
  }
}

// LTransitionSource also relies on this set: without a clip B, a fade listed here runs only to
// half progress unless it is excepted there. A new fade id therefore needs a decision in both
// places.
bool IsFadeTransition(int32_t id) { return id == 1 || id == 2 || id == 3 || (id >= 48 && id <= 53); }

bool IsSceneRendererAvailable() {
  // Loaded once into a local, so a probe reset from another thread between the test and the call
  // cannot lead to a call through null.
  bool (*probe)() = sceneProbe.load();
  return probe ? probe() : IsD3D9Available();
}

void SetSceneRendererProbeForTesting(bool (*probe)()) { sceneProbe.store(probe); }

LTransitionRendererPtr CreateTransitionRenderer(int32_t id, const char16_t* text) {
  // With a null result LTransitionSource cuts from A to B at half progress for these ids, so the
  // transition still plays.
  if (TransitionNeedsDirect3D9(id) && !IsSceneRendererAvailable()) return nullptr;
  if (id <= 0 || id > kTransitionIdMax) return nullptr;
  switch (id) {
    case 1: case 2: case 3: case 48: case 49: case 52: case 53:
      return Make<LFadeRenderer>(id);
    case 50:
      return Make<LColorFadeRenderer>(text);
    case 51:
      return Make<LCustomFadeRenderer>(text);
    case 44:
      return Make<LTileFlipRenderer>(text);
    case 45:
      return Make<LPuzzleRenderer>(text);
    case 54:
      return Make<LCustomMaskRenderer>(ParseCustomMaskParams(text));
    case 29:
      return Make<LShatterRenderer>();
    case 31:
      return Make<LFlipRenderer>();
    case 32:
      return Make<LPageCurlRenderer>(text);
    case 33:
      return Make<LRollRenderer>();
    case 34:
      return MakeWrapped<LZoomRenderer>(ParseZoomParams(text), IsSceneRendererAvailable());
    case 35:
      return Make<LSlideRenderer>(ParseSlideParams(text));
    case 40:
      return Make<LCubeSpinRenderer>(text);
    case 41:
      return Make<LBounceRenderer>(text);
    case 42:
      return Make<LDoorsRenderer>(text);
    case 43:
      return Make<LBlindsRenderer>(text);
    case 46:
      return Make<LTetrominoRenderer>(text);
    case 47:
      return MakeWrapped<LBlurRenderer>();
    case 55:
      return Make<LCurtainRenderer>(text);
    case 56:
      return Make<LPageFlipRenderer>(text);
    default:
      break;
  }
  // Reached only by ids without a case above; for example, 22 gets the mask renderer, while 36
  // falls through to null.
  if (IsMaskWipe(id)) return Make<LMaskWipeRenderer>(id);
  // The other types' renderers are not part of this build yet; they have
  // none, like id 36.
  return nullptr;
}

bool RenderTransition(LTransitionRenderer* renderer, LImageBuffer& out, const LImageBuffer& a,
                      const LImageBuffer& b, double progress) {
  if (!renderer) return false;
  if (!TransitionFramesMatch(out, a, b)) return false;
  // AcceptsFrameSize takes references it may change, so it gets copies and the picture's own size
  // stays as it is.
  int32_t width = a.width, height = a.height;
  // Both questions are put to the renderer before either answer is judged, so a refused format
  // does not skip the size call.
  const bool format = renderer->SupportsPixelFormat(a.format);
  const bool size = renderer->AcceptsFrameSize(width, height);
  if (!format || !size) return false;
  return renderer->Render(out, a, b, progress);
}
