// The output and input device descriptors and their lists: stored device
// texts ("[DirectSound] name", "[CoreAudio] name", the older "[MME]" and
// "[ASIO]") resolve to a descriptor the sound player opens. Devices are the
// PCMs the sound system hints: the "[DirectSound]" list shows their PCM
// names after "Default Playback Device", the "[CoreAudio]" list their
// descriptions; inputs likewise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PcmOutput.h"

// Output kinds: which back-end role plays the device.
inline constexpr int32_t kSoundDeviceBlockQueue = 0;    // "[MME]"
inline constexpr int32_t kSoundDeviceLoopBuffer = 1;    // "[DirectSound]"
inline constexpr int32_t kSoundDeviceAsio = 2;          // "[ASIO]": never produced by a lookup
inline constexpr int32_t kSoundDeviceRenderRing = 3;    // "[CoreAudio]"
inline constexpr int32_t kSoundDeviceNone = 4;

inline constexpr int kSoundNameChars = 260;

struct LSoundDevice {
  // Kind 0, no PCM, empty names, index 0; refreshes the output count.
  LSoundDevice();
  // Copies every field and refreshes the output count.
  void Assign(const LSoundDevice& other);
  // The descriptor of a device text as a list shows it: the bracketed kind
  // ("[DirectSound]", "[MME]", "[CoreAudio]", "[ASIO]") and the name after
  // it, resolved as a stored setting is (ResolveSoundDeviceText).
  static LSoundDevice FromName(const char16_t* text);

  int32_t kind = kSoundDeviceBlockQueue;
  // The PCM to open; empty is the system's default (the primary device).
  char pcmName[128] = {};
  char16_t displayName[kSoundNameChars] = {};
  int32_t listIndex = 0;
  char16_t plainName[kSoundNameChars] = {};
};

struct LSoundInputDevice {
  int32_t kind = 0;          // 0 plain input (also the default), 2 by description
  int32_t listIndex = 0;
  int32_t channelEntry = 0;
  int32_t describedFlag = 0;  // 1 for an entry found by description
};

// Where the lists come from: the sound system's hints unless a test
// registers a double (null restores the system's).
using LSoundHintLister = void (*)(bool output, std::vector<LSoundHint>* hints);
void SetSoundHintLister(LSoundHintLister lister);

void InitDefaultSoundDevice(LSoundDevice& device);
void SetDefaultDirectSoundDevice(LSoundDevice& device);
void SetDefaultWaveOutDevice(LSoundDevice& device);
// The first word (up to a character of code 32 or less) without regard to
// case: "[MME]" 0, "[DirectSound]" 1, "[ASIO]" 2, "[CoreAudio]" 3; else 1.
int32_t ParseSoundDevicePrefix(const char16_t* text);
// Resolves a stored display text as ReadSoundDeviceSetting does after
// reading it (the text may be empty).
void ResolveSoundDeviceText(LSoundDevice& out, const char16_t* text);
void ReadSoundDeviceSetting(LSoundDevice& out, const char16_t* section, const char16_t* valueName);
void FindSoundOutputDevice(LSoundDevice& out, const char16_t* name, int32_t kind);
// "Default Playback Device" and the hinted output PCM names; 0 when the
// sound system hints none.
int CountDirectSoundDevices();
void ListDirectSoundNames(std::vector<std::u16string>* names);
// The descriptions of the hinted outputs, in order (duplicates kept).
void ListCoreAudioOutputNames(std::vector<std::u16string>* names);
// The PCM of a render-ring device: the last hinted output whose description
// equals the plain name exactly; empty when none.
std::string FindCoreAudioOutputPcm(const LSoundDevice& device);

// Inputs: 0 "[Default Sound In]", then the hinted input PCM names, then
// "[CoreAudio] " with each input description, last "Record Streaming Audio".
void FindSoundInputDevice(LSoundInputDevice& out, const char16_t* name, int32_t channelEntry);
std::u16string GetSoundInputName(int32_t index);
void ReadSoundInputSetting(LSoundInputDevice& out, const char16_t* valueName);
void WriteSoundInputSetting(const char16_t* valueName, const LSoundInputDevice& device);
std::u16string FormatCoreAudioInputName(const std::u16string& endpointName);
// The capture PCM of an input entry: "default" for entry 0, the hinted name
// of a plain or described entry. "Record Streaming Audio" records the
// default output's monitor: the first hinted input whose name or
// description speaks of a monitor (*loopback set); empty when the entry or
// the monitor does not exist.
std::string FindSoundInputPcm(const LSoundInputDevice& device, bool* loopback);
// Plain entries: the mixer entry ("Windows Record Mixer") and the capture
// sources of the record mixer (record/RecordMixer.h); described ones: the
// channels the capture device prefers (2 when it cannot be asked); 0 past
// the list.
int32_t CountSoundInputChannels(int32_t index);
std::u16string GetSoundInputChannelName(int32_t index, int32_t entry);
// The channel entry names of a described input with that many channels:
// "Channel 1: Mono"; "Channel 1: Left", "Channel 2: Right"; "Channel %d".
std::u16string ChannelEntryName(int32_t channels, int32_t entry);

// Start the desktop's sound settings (a program started from its argument
// list, never through a shell); false when none could be started.
bool OpenPlaybackControlPanel();
bool OpenRecordingControlPanel();
