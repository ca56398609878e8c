/*
 * Lists a card's capture sources and selects one at a level, through a replaceable table of
 * functions held in an atomic pointer.
 */
#include "audio/record/RecordMixer.h"

#include <atomic>

#include "platform/AlsaMixer.h"

namespace {

const LRecordMixerFunctions kSystemMixer = {&PlatformListCaptureSources, &PlatformSelectCaptureSource};
std::atomic<const LRecordMixerFunctions*> mixer{&kSystemMixer};

}  // namespace

void SetRecordMixerForTesting(const LRecordMixerFunctions* functions) {
  mixer = functions ? functions : &kSystemMixer;
}

void ListRecordMixerSources(const char* pcmName, std::vector<std::string>* names) {
  mixer.load()->list(pcmName, names);
  if (names->size() > 127) names->resize(127);
}

uint16_t RecordMixerVolume(int8_t level) {
  if (level < -35) return 0;
  // Level 0 gives 51264, 10 gives 65504 and 11 is capped. Without the cut-off above, -37 would
  // give -1424 and wrap to a loud volume.
  const int32_t v = level * 1424 + 51264;
  return static_cast<uint16_t>(v > 65535 ? 65535 : v);
}

bool ApplyRecordMixerSelection(const LSoundInputDevice& device, int8_t level) {
  if (device.kind != 0 || device.channelEntry <= 0) return false;
  bool loopback = false;
  const std::string pcm = FindSoundInputPcm(device, &loopback);
  if (pcm.empty()) return false;
  // Entry 0 is the mixer itself, so entry 3 selects source index 2.
  return mixer.load()->select(pcm.c_str(), device.channelEntry - 1, RecordMixerVolume(level));
}
