// The ALSA side of platform/PcmOutput.h: PCMs through alsa-lib, the
// device hints, and the library's own error printing silenced (a missing
// card is normal here and reported through our results).
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/AlsaPcmFormat.h"
#include "platform/NullPcmOutput.h"
#include "platform/PcmOutput.h"

namespace {

// Also held while a PCM is opened with extraConfig, so the tree can't be replaced and deleted
// under that open.
std::mutex configLock;
snd_config_t* extraConfig = nullptr;  // guarded by configLock

// A playback PCM, owned and closed here. Configure must succeed before Write, since it sets the
// frame size by which Write steps through the data.
class LAlsaPcmOutput : public LPcmOutput {
 public:
  explicit LAlsaPcmOutput(snd_pcm_t* pcm) : pcm(pcm) {}
  ~LAlsaPcmOutput() override {
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
  }

  int32_t Configure(LPcmConfig* config) override {
    // A running PCM refuses new hardware parameters, so it is stopped first; frames still queued
    // are lost.
    snd_pcm_drop(pcm);
    if (int32_t e = AlsaSetHardwareFormat(pcm, config); e != 0) return e;
    const snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(config->periodFrames);
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    // Start with the first frames written; wake a waiter per period.
    snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
    snd_pcm_sw_params_set_avail_min(pcm, sw, period);
    if (snd_pcm_sw_params(pcm, sw) < 0) return kPcmErrorDevice;
    if (snd_pcm_nonblock(pcm, 1) < 0) return kPcmErrorDevice;
    bufferFrames = config->bufferFrames;
    frameBytes = config->channels * (config->format == kPcmFormatInt16 ? 2 : 4);
    return 0;
  }

  int64_t Write(const void* data, int64_t frames) override {
    const char* bytes = static_cast<const char*>(data);
    int64_t done = 0;
    // Twice at most: once more after recovering from an underrun.
    for (int attempt = 0; done < frames && attempt < 3;) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm, bytes + done * frameBytes, frames - done);
      // The buffer is full. The count so far goes back, and the rest is the caller's to offer
      // again.
      if (n == -EAGAIN) break;
      if (n < 0) {
        ++attempt;
        // If recovery fails after some frames went in, their count is returned and not -1, so the
        // caller knows they were taken.
        if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return done > 0 ? done : -1;
        continue;
      }
      done += n;
    }
    return done;
  }

  int64_t Delay() override {
    snd_pcm_state_t state = snd_pcm_state(pcm);
    // With a start threshold of one frame, a PCM that is still only prepared has nothing queued.
    if (state == SND_PCM_STATE_PREPARED || state == SND_PCM_STATE_SETUP) return 0;
    if (state == SND_PCM_STATE_XRUN) return 0;  // ran dry: nothing is queued
    snd_pcm_sframes_t delay = 0;
    int e = snd_pcm_delay(pcm, &delay);
    // The PCM can run dry between the state check above and this call.
    if (e == -EPIPE) return 0;
    if (e < 0) return -1;
    return delay > 0 ? delay : 0;
  }

  int64_t Available() override {
    snd_pcm_sframes_t n = snd_pcm_avail_update(pcm);
    if (n == -EPIPE) return bufferFrames;  // an underrun: the next write recovers
    return n < 0 ? -1 : n;
  }

  bool SetPaused(bool paused) override {
    snd_pcm_state_t state = snd_pcm_state(pcm);
    if (paused == (state == SND_PCM_STATE_PAUSED)) return true;
    // Nothing plays, so there is nothing to pause; success is reported and the state is left
    // alone.
    if (paused && state != SND_PCM_STATE_RUNNING) return true;
    return snd_pcm_pause(pcm, paused ? 1 : 0) == 0;
  }

  bool Drop() override { return snd_pcm_drop(pcm) == 0 && snd_pcm_prepare(pcm) == 0; }

  bool WaitForRoom(int64_t frames, uint32_t ms) override {
    for (;;) {
      int64_t n = Available();
      if (n < 0) return false;
      if (n >= frames) return true;
      // Only a running PCM frees room, so waiting on another would just use up the time.
      if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING) return false;
      if (ms == 0) return false;
      // Waits in slices and looks at room and state again after each: 120 ms goes as 50, 50 and
      // 20, then a last look with ms at 0.
      uint32_t step = ms > 50 ? 50 : ms;
      snd_pcm_wait(pcm, static_cast<int>(step));
      ms -= step;
    }
  }

  int64_t Rewind(int64_t frames) override {
    snd_pcm_sframes_t can = snd_pcm_rewindable(pcm);
    if (can <= 0 || frames <= 0) return 0;
    snd_pcm_sframes_t n = snd_pcm_rewind(pcm, static_cast<snd_pcm_uframes_t>(frames < can ? frames : can));
    return n > 0 ? n : 0;
  }

  void GetNativeFormat(int32_t* rate, int32_t* channels) override { AlsaNativeFormat(pcm, rate, channels); }


 private:
  snd_pcm_t* pcm;
  int64_t bufferFrames = 0;
  int32_t frameBytes = 4;
};

}  // namespace

LPcmOutput* PlatformOpenSoundOutput(const char* name) {
  SilenceAlsaErrors();
  if (!name || !*name) name = "default";
  if (std::strcmp(name, "null") == 0) return new (std::nothrow) LNullPcmOutput();
  snd_pcm_t* pcm = nullptr;
  // Starts as an error so that the plain open below runs when there is no extra configuration, as
  // it does when the open with one fails.
  int e = -ENOENT;
  {
    std::lock_guard<std::mutex> hold(configLock);
    if (extraConfig) e = snd_pcm_open_lconf(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK, extraConfig);
  }
  if (e < 0) e = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (e < 0) {
    // The null output stands in here only for the default device on a machine without cards;
    // another name that fails, or a default that fails although a card exists, gives nullptr.
    if (std::strcmp(name, "default") == 0 && PlatformCountSoundCards() == 0)
      return new (std::nothrow) LNullPcmOutput();
    return nullptr;
  }
  LPcmOutput* output = new (std::nothrow) LAlsaPcmOutput(pcm);
  if (!output) snd_pcm_close(pcm);
  return output;
}

bool PlatformSetSoundConfigText(const char* text) {
  SilenceAlsaErrors();
  snd_config_t* config = nullptr;
  // Empty or null text leaves config null, which removes the earlier configuration below. Parsing
  // happens before the lock is taken, and text that fails to parse leaves the earlier one in
  // force.
  if (text && *text) {
    snd_input_t* input = nullptr;
    if (snd_input_buffer_open(&input, text, static_cast<ssize_t>(std::strlen(text))) < 0) return false;
    bool ok = snd_config_top(&config) == 0 && snd_config_load(config, input) == 0;
    snd_input_close(input);
    if (!ok) {
      if (config) snd_config_delete(config);
      return false;
    }
  }
  std::lock_guard<std::mutex> hold(configLock);
  if (extraConfig) snd_config_delete(extraConfig);
  extraConfig = config;
  return true;
}

void PlatformListSoundHints(bool output, std::vector<LSoundHint>* hints) {
  SilenceAlsaErrors();
  hints->clear();
  void** list = nullptr;
  if (snd_device_name_hint(-1, "pcm", &list) < 0 || !list) return;
  const char* wanted = output ? "Output" : "Input";
  for (void** h = list; *h; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* description = snd_device_name_get_hint(*h, "DESC");
    char* direction = snd_device_name_get_hint(*h, "IOID");
    // No IOID means both directions.
    if (name && (!direction || std::strcmp(direction, wanted) == 0)) {
      LSoundHint hint;
      hint.name = name;
      if (description) {
        hint.description = description;
        size_t newline = hint.description.find('\n');
        if (newline != std::string::npos) hint.description.resize(newline);
      }
      hints->push_back(std::move(hint));
    }
    // The hint strings are the caller's to free, and free accepts the null of a missing one.
    free(name);
    free(description);
    free(direction);
  }
  snd_device_name_free_hint(list);
}

int PlatformCountSoundCards() {
  SilenceAlsaErrors();
  int count = 0;
  // snd_card_next sets card to the next one's number, or to -1 after the last, which ends the
  // count.
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) ++count;
  return count;
}
