// The ALSA side of platform/PcmInput.h: capture PCMs through alsa-lib, read
// without blocking after a bounded wait, with overruns recovered in place.
#include <alsa/asoundlib.h>

#include <cstring>
#include <new>

#include "platform/AlsaPcmFormat.h"
#include "platform/PcmInput.h"

namespace {

class LAlsaPcmInput : public LPcmInput {
 public:
  explicit LAlsaPcmInput(snd_pcm_t* pcm) : pcm(pcm) {}
  ~LAlsaPcmInput() override {
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
  }

  int32_t Configure(LPcmConfig* config) override {
    snd_pcm_drop(pcm);
    if (int32_t e = AlsaSetHardwareFormat(pcm, config); e != 0) return e;
    const snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(config->periodFrames);
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_avail_min(pcm, sw, period);
    if (snd_pcm_sw_params(pcm, sw) < 0) return kPcmErrorDevice;
    if (snd_pcm_nonblock(pcm, 1) < 0) return kPcmErrorDevice;
    overruns = 0;
    return 0;
  }

  bool Start() override {
    snd_pcm_state_t state = snd_pcm_state(pcm);
    if (state == SND_PCM_STATE_RUNNING) return true;
    if (state != SND_PCM_STATE_PREPARED && snd_pcm_prepare(pcm) < 0) return false;
    return snd_pcm_start(pcm) == 0;
  }

  void Stop() override { snd_pcm_drop(pcm); }

  int64_t Read(void* data, int64_t frames, uint32_t ms) override {
    if (frames <= 0) return 0;
    // Twice at most: once more after recovering from an overrun.
    for (int attempt = 0; attempt < 3; ++attempt) {
      int ready = snd_pcm_wait(pcm, static_cast<int>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms));
      snd_pcm_sframes_t n = ready < 0 ? ready : snd_pcm_readi(pcm, data, static_cast<snd_pcm_uframes_t>(frames));
      if (n == -EAGAIN || (ready == 0 && n <= 0)) return 0;
      if (n >= 0) return n;
      if (!Recover(static_cast<int>(n))) return -1;
    }
    return 0;
  }

  int64_t Overruns() const override { return overruns; }

  void GetNativeFormat(int32_t* rate, int32_t* channels) override { AlsaNativeFormat(pcm, rate, channels); }


 private:
  // An overrun (the reader fell behind) or a suspend: start afresh and go
  // on; the frames lost are gone, the recording is not.
  bool Recover(int error) {
    if (error == -EPIPE) {
      ++overruns;
      return snd_pcm_prepare(pcm) == 0 && snd_pcm_start(pcm) == 0;
    }
    if (error == -ESTRPIPE) {
      if (snd_pcm_recover(pcm, error, 1) < 0) return false;
      return snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING || snd_pcm_start(pcm) == 0;
    }
    return false;
  }

  snd_pcm_t* pcm;
  int64_t overruns = 0;
};

}  // namespace

LPcmInput* PlatformOpenSoundInput(const char* name, const char* configText) {
  SilenceAlsaErrors();
  if (!name || !*name) name = "default";
  snd_pcm_t* pcm = nullptr;
  int e = -ENOENT;
  if (configText && *configText) {
    snd_input_t* input = nullptr;
    snd_config_t* config = nullptr;
    if (snd_input_buffer_open(&input, configText, static_cast<ssize_t>(std::strlen(configText))) == 0) {
      if (snd_config_top(&config) == 0 && snd_config_load(config, input) == 0)
        e = snd_pcm_open_lconf(&pcm, name, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK, config);
      snd_input_close(input);
    }
    // The PCM keeps what it needs of the configuration.
    if (config) snd_config_delete(config);
  }
  if (e < 0) e = snd_pcm_open(&pcm, name, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (e < 0) return nullptr;
  LPcmInput* input = new (std::nothrow) LAlsaPcmInput(pcm);
  if (!input) snd_pcm_close(pcm);
  return input;
}
