/*
 * Plays a MIDI file through FluidSynth and hands out the sound as the caller asks for it. Opening
 * finds a soundfont, builds settings, synth and player in that order, starts the player and gives
 * all three to the renderer, which owns them from then on. Each Render call moves playback on by
 * the frames it synthesizes. After the last event a budget of tail frames is still rendered, then
 * Render answers 0.
 */
#include "platform/MidiSynth.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <mutex>
#include <new>

namespace {

void SilentLog(int, const char*, void*) {}

void SilenceFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, &SilentLog, nullptr);
  });
}

class LFluidMidiRenderer : public LMidiFileRenderer {
 public:
  LFluidMidiRenderer(fluid_settings_t* settings, fluid_synth_t* synth, fluid_player_t* player)
      : settings(settings), synth(synth), player(player) {}
  // Reverse order of creation: the player uses the synth and the synth uses the settings, so each
  // goes before what it depends on.
  ~LFluidMidiRenderer() override {
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
  }

  int64_t Render(float* buffer, int64_t frames) override {
    // Past the last event the player idles on for a while: the file has
    // ended there.
    const int total = fluid_player_get_total_ticks(player);
    // A total of 0 ticks cannot mark the end, since any current tick would already have reached
    // it; then only the player's status counts.
    if (fluid_player_get_status(player) != FLUID_PLAYER_PLAYING ||
        (total > 0 && fluid_player_get_current_tick(player) >= total)) {
      // The notes still sounding ring out for a while after the last event.
      if (tail <= 0) return 0;
      // At 44100 Hz the tail is 11025 frames: calls for 4096 give 4096, 4096 and 2833, and the
      // next one gives 0.
      frames = frames < tail ? frames : tail;
      tail -= frames;
    }
    if (fluid_synth_write_float(synth, static_cast<int>(frames), buffer, 0, 2, buffer, 1, 2) != FLUID_OK) return 0;
    return frames;
  }

  int64_t tail = 0;

 private:
  fluid_settings_t* settings;
  fluid_synth_t* synth;
  fluid_player_t* player;
};

}  // namespace

const char* PlatformMidiSoundFont() {
  static const char* const kCandidates[] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                            "/usr/share/sounds/sf2/default-GM.sf2"};
  struct stat st;
  for (const char* path : kCandidates)
    if (stat(path, &st) == 0) return path;
  return "";
}

LMidiFileRenderer* PlatformOpenMidiFile(const char* path, int32_t rate) {
  SilenceFluidSynth();
  const char* font = PlatformMidiSoundFont();
  if (!*font || fluid_is_midifile(path) != 1) return nullptr;
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return nullptr;
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  // Rendered as fast as asked for: no audio driver, no real-time clock.
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  fluid_player_t* player = synth ? new_fluid_player(synth) : nullptr;
  // Loading a soundfont answers its id on success, so that call is compared with FLUID_FAILED and
  // the player's calls with FLUID_OK.
  if (!player || fluid_synth_sfload(synth, font, 1) == FLUID_FAILED || fluid_player_add(player, path) != FLUID_OK ||
      fluid_player_play(player) != FLUID_OK) {
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  auto* renderer = new (std::nothrow) LFluidMidiRenderer(settings, synth, player);
  if (!renderer) {
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return nullptr;
  }
  renderer->tail = rate / 4;  // a quarter second of release after the last event
  return renderer;
}
