/*
 * Binds the TurboJPEG functions at run time from a component that is looked up and, if absent,
 * installed. SharedTurboJpegApi runs Load once and hands out the same table afterwards; callers
 * must check loaded before using a pointer, as any failure leaves the table in its default state.
 */
#include "image/cache/TurboJpegApi.h"

#include <turbojpeg.h>

#include <mutex>

#include "base/system/Components.h"
#include "base/text/Strings.h"
#include "platform/NativePath.h"
#include "platform/SharedLibrary.h"

// The constants of the header are TurboJPEG's own.
static_assert(kTurboPixelRgb == TJPF_RGB && kTurboPixelBgr == TJPF_BGR && kTurboPixelRgbx == TJPF_RGBX &&
              kTurboPixelBgrx == TJPF_BGRX && kTurboPixelRgba == TJPF_RGBA && kTurboPixelBgra == TJPF_BGRA);
static_assert(kTurboSampling444 == TJSAMP_444 && kTurboSampling422 == TJSAMP_422 && kTurboSampling420 == TJSAMP_420);

namespace {

// Stores the symbol under the slot's own function type, unchecked, so each name must match its
// slot's signature.
template <typename T>
bool Bind(void* module, const char* name, T& slot) {
  slot = reinterpret_cast<T>(PlatformGetSymbol(module, name));
  return slot != nullptr;
}

}  // namespace

void LTurboJpegApi::Load(LTurboJpegApi& api) {
  api = LTurboJpegApi();
  char16_t path[kMaxPath] = {};
  if (!FindInstalledComponent(u"turbojpegx64", path) &&
      !EnsureComponentInstalled(nullptr, u"turbojpegx64", nullptr, path))
    return;
  LNativePath native(path);
  if (!native.ok()) return;
  void* module = PlatformLoadLibrary(native.c_str());
  if (!module) return;
  // The chain stops at the first missing symbol, leaving the later slots unset.
  bool all = Bind(module, "tjInitCompress", api.initCompress) && Bind(module, "tjInitDecompress", api.initDecompress) &&
             Bind(module, "tjDestroy", api.destroy) && Bind(module, "tjGetErrorStr2", api.getErrorStr2) &&
             Bind(module, "tjCompress2", api.compress2) &&
             Bind(module, "tjDecompressHeader3", api.decompressHeader3) &&
             Bind(module, "tjDecompress2", api.decompress2) && Bind(module, "tjFree", api.free);
  // Loaded libraries stay mapped for the run, so a partial binding simply
  // forgets the module.
  if (!all) {
    api = LTurboJpegApi();
    return;
  }
  api.module = module;
  // Set last, so 1 means that all eight functions are bound.
  api.loaded = 1;
}

const LTurboJpegApi& SharedTurboJpegApi() {
  static LTurboJpegApi api;
  static std::once_flag once;
  // call_once makes concurrent first callers wait for the load. A failed load is not tried again
  // during the run.
  std::call_once(once, [] { LTurboJpegApi::Load(api); });
  return api;
}
