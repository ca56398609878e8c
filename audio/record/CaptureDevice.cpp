/*
 * Opens capture PCMs through a replaceable atomic pointer, loaded once per call so that test and
 * use agree.
 */
#include "audio/record/CaptureDevice.h"

#include <atomic>

namespace {

std::atomic<LSoundInputOpener> opener{nullptr};

}  // namespace

void SetSoundInputOpener(LSoundInputOpener o) { opener = o; }

LPcmInput* OpenCapturePcm(const char* pcmName) {
  LSoundInputOpener open = opener.load();
  return open ? open(pcmName) : PlatformOpenSoundInput(pcmName);
}
