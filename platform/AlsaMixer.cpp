/*
 * Lists a sound card's capture sources and switches one of them on. Both calls work out the card's
 * control device from a PCM name, open a mixer on it, walk its elements and close it again, so no
 * mixer is kept between calls. An index means a position among the elements that pass
 * IsCaptureSource; listing and selecting must use the same test, order and limit, or an index
 * would pick another source than the one named.
 */
#include "platform/AlsaMixer.h"

#include <alsa/asoundlib.h>

#include <cstring>

#include "platform/AlsaPcmFormat.h"

namespace {

constexpr size_t kMaxSources = 127;

// The control device of the card a PCM name points at.
std::string MixerDeviceOf(const char* pcmName) {
  const std::string name = pcmName ? pcmName : "";
  const size_t card = name.find("CARD=");
  if (card != std::string::npos) {
    const size_t end = name.find(',', card);
    return "hw:" + name.substr(card + 5, end == std::string::npos ? std::string::npos : end - card - 5);
  }
  // Only a match at position 0 counts, so "plughw:1,0" passes by "hw:" and becomes "hw:1".
  for (const char* prefix : {"hw:", "plughw:"}) {
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string rest = name.substr(std::strlen(prefix));
    return "hw:" + rest.substr(0, rest.find(','));
  }
  return "default";
}

snd_mixer_t* OpenMixer(const char* pcmName) {
  SilenceAlsaErrors();
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
  const std::string device = MixerDeviceOf(pcmName);
  // The elements can be walked only after attach, register and load, in that order.
  if (snd_mixer_attach(mixer, device.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
      snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return nullptr;
  }
  return mixer;
}

bool IsCaptureSource(snd_mixer_elem_t* e) {
  return snd_mixer_selem_is_active(e) && (snd_mixer_selem_has_capture_switch(e) || snd_mixer_selem_has_capture_volume(e));
}

}  // namespace

void PlatformListCaptureSources(const char* pcmName, std::vector<std::string>* names) {
  names->clear();
  snd_mixer_t* mixer = OpenMixer(pcmName);
  if (!mixer) return;
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e && names->size() < kMaxSources; e = snd_mixer_elem_next(e))
    if (IsCaptureSource(e)) names->push_back(snd_mixer_selem_get_name(e));
  snd_mixer_close(mixer);
}

bool PlatformSelectCaptureSource(const char* pcmName, int32_t index, uint16_t volume) {
  snd_mixer_t* mixer = OpenMixer(pcmName);
  if (!mixer) return false;
  bool found = false;
  int32_t at = 0;
  // Goes on past the chosen source, because the later ones must be switched off too.
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e && at < static_cast<int32_t>(kMaxSources);
       e = snd_mixer_elem_next(e)) {
    if (!IsCaptureSource(e)) continue;
    const bool chosen = at++ == index;
    if (snd_mixer_selem_has_capture_switch(e)) snd_mixer_selem_set_capture_switch_all(e, chosen ? 1 : 0);
    if (!chosen) continue;
    found = true;
    long low = 0, high = 0;
    // Scales over the element's own range, rounding down: with 0 to 31, volume 32768 gives 15 and
    // 65535 gives 31.
    if (snd_mixer_selem_has_capture_volume(e) && snd_mixer_selem_get_capture_volume_range(e, &low, &high) == 0)
      snd_mixer_selem_set_capture_volume_all(e, low + (high - low) * static_cast<long>(volume) / 65535);
  }
  snd_mixer_close(mixer);
  return found;
}
