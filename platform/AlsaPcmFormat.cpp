/*
 * Silences alsa-lib's error printing and negotiates formats with a PCM. Both format functions
 * start from everything the device can do and narrow it step by step, with resampling turned off.
 * AlsaSetHardwareFormat then installs the result and writes the real sizes back to the config,
 * while AlsaNativeFormat only asks and installs nothing.
 */
#include "platform/AlsaPcmFormat.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace {

void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsaErrors() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&SilentAlsaErrors); });
}

int32_t AlsaSetHardwareFormat(snd_pcm_t* pcm, LPcmConfig* config) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(pcm, hw) < 0) return kPcmErrorDevice;
  snd_pcm_format_t format = config->format == kPcmFormatInt16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_FLOAT_LE;
  // The rate is taken as it is: a device that wants another rate refuses,
  // and the caller resamples once (no hidden resampling in here).
  snd_pcm_hw_params_set_rate_resample(pcm, hw, 0);
  // Zero and negative values are refused before the casts to unsigned, which would turn -1 into a
  // huge count.
  if (config->channels <= 0 || config->rate <= 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw, format) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(config->channels)) < 0 ||
      snd_pcm_hw_params_set_rate(pcm, hw, static_cast<unsigned>(config->rate), 0) < 0)
    return kPcmErrorFormat;
  // At 48000 Hz the defaults are 24000 frames of buffer and 480 of period. Both are only wishes:
  // the device may settle on others, which is why the sizes are read back after installing.
  snd_pcm_uframes_t buffer = config->bufferFrames > 0 ? config->bufferFrames : config->rate / 2;
  snd_pcm_uframes_t period = config->periodFrames > 0 ? config->periodFrames : config->rate / 100;
  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
  snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
  if (snd_pcm_hw_params(pcm, hw) < 0) return kPcmErrorDevice;
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  config->bufferFrames = static_cast<int32_t>(buffer);
  config->periodFrames = static_cast<int32_t>(period);
  return 0;
}

void AlsaNativeFormat(snd_pcm_t* pcm, int32_t* rate, int32_t* channels) {
  *rate = 0;
  *channels = 0;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(pcm, hw) < 0) return;
  snd_pcm_hw_params_set_rate_resample(pcm, hw, 0);
  // The rate is settled first, so the channel count is looked for among those still possible at
  // that rate.
  unsigned r = 48000, c = 2;
  if (snd_pcm_hw_params_set_rate_near(pcm, hw, &r, nullptr) == 0) *rate = static_cast<int32_t>(r);
  if (snd_pcm_hw_params_set_channels_near(pcm, hw, &c) == 0) *channels = static_cast<int32_t>(c);
}
